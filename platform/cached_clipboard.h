// A clipboard that remembers the text it last read until the system clipboard changes.
//
// Reading another program's clipboard is a round trip to that program at every read, and an owner
// that does not answer costs Qt's clipboard timeout (about five seconds) each time; the panes read
// the clipboard at every mouse-button release. With the text remembered, such an owner costs one
// wait, and later reads are instant until the clipboard changes hands (QClipboard::dataChanged).
// A text too large to move quickly is likewise moved once.
#pragma once

#include "platform/clipboard.h"

#include <QClipboard>
#include <QMetaObject>
#include <QString>

#include <optional>

namespace trindle::platform {

class CachedClipboard : public Clipboard {
public:
    // Follows the changes of the application's clipboard (or of its X selection, for an inner
    // clipboard that reads the selection); without one it remembers nothing.
    explicit CachedClipboard(Clipboard& inner, QClipboard::Mode mode = QClipboard::Clipboard);
    ~CachedClipboard() override;
    CachedClipboard(const CachedClipboard&) = delete;
    CachedClipboard& operator=(const CachedClipboard&) = delete;

    void Clear() override;
    void SetText(const QString& text) override;
    QString Text() override;

    // The next read asks the clipboard again.
    void Forget() { known_.reset(); }

    // The system's clipboard and X selection as the text widgets' own pastes (Shift+Insert, a middle
    // click) read them: one cache each for the whole process, so that every widget waits at most
    // once for an owner that does not answer, until the clipboard changes hands.
    static CachedClipboard& System(QClipboard::Mode mode);

private:
    Clipboard& inner_;
    std::optional<QString> known_;
    QMetaObject::Connection watch_;
};

} // namespace trindle::platform
