// The clipboard through QClipboard. Throws ServiceError when there is no clipboard or when a text
// it was given does not read back as ours. On X, another program's text is read over a connection
// of our own (XcbSelectionReader), so that it arrives with every character.
#pragma once

#include "platform/clipboard.h"

#include <QClipboard>

namespace trindle::platform {

class QtClipboard : public Clipboard {
public:
    // The clipboard, or with QClipboard::Selection the X selection (the text a middle click pastes).
    explicit QtClipboard(QClipboard::Mode mode = QClipboard::Clipboard) : mode_(mode) {}

    void Clear() override;
    void SetText(const QString& text) override;
    QString Text() override;

private:
    QClipboard::Mode mode_;
};

} // namespace trindle::platform
