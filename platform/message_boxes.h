// The three message boxes the windows show, each titled with the program's name and waiting for the
// user before the caller goes on.
#pragma once

#include <QString>

namespace trindle::platform {

enum class MessageKind { Warning, Information, Question };

// The answer to a question box. Only Yes lets a command go on; No and Cancel both abandon it.
enum class Answer { Yes, No, Cancel };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // Exclamation icon and OK: used for failures.
    virtual void Warning(const QString& text) = 0;
    // Information icon and OK: used for results and notices.
    virtual void Information(const QString& text) = 0;
    // Question icon with Yes, No and Cancel.
    virtual Answer Question(const QString& text) = 0;
};

} // namespace trindle::platform
