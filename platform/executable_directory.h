// The directory that holds the program's executable, where its data files lie. Its Qt
// implementation is in qt_executable_directory.h.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QString>

namespace trindle::platform {

class ExecutableDirectory {
public:
    virtual ~ExecutableDirectory() = default;
    // The directory that holds the program's executable, as the platform gives it (no trailing
    // separator, except for the root); empty when it cannot be found. A name that is no valid text
    // in the system's file-name encoding comes with replacement characters in it.
    virtual QString Path() const = 0;
    // The same directory as the system's calls take it: its bytes, which reach it whatever its
    // name; empty when it cannot be found.
    virtual QByteArray NativePath() const { return QFile::encodeName(Path()); }
    // The platform's directory separator.
    virtual QChar Separator() const = 0;
};

} // namespace trindle::platform
