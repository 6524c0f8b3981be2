// The executable's directory on Linux.
#pragma once

#include "platform/executable_directory.h"

namespace trindle::platform {

// From the kernel's own name of the executable, in bytes: Qt's answer is empty for a folder whose
// name is not UTF-8 (a Shift_JIS name unpacked in a UTF-8 locale).
class QtExecutableDirectory : public ExecutableDirectory {
public:
    QString Path() const override;
    QByteArray NativePath() const override;
    QChar Separator() const override;
};

} // namespace trindle::platform
