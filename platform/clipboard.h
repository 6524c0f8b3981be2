// The system clipboard, plain text only.
#pragma once

#include <QString>

namespace trindle::platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    virtual void Clear() = 0;
    // Puts `text` on the clipboard as plain text, unit for unit.
    virtual void SetText(const QString& text) = 0;
    // The clipboard's plain text; empty when it holds none.
    virtual QString Text() = 0;
};

} // namespace trindle::platform
