// The clipboard through QClipboard. Throws ServiceError when there is no clipboard or when a text
// it was given does not read back as ours.
#pragma once

#include "platform/clipboard.h"

namespace trindle::platform {

class QtClipboard : public Clipboard {
public:
    void Clear() override;
    void SetText(const QString& text) override;
    QString Text() override;
};

} // namespace trindle::platform
