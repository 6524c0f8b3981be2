/*
 * Finds the executable's directory by cutting the last component off the /proc/self/exe link; Path
 * decodes the bytes that NativePath returns.
 */
#include "platform/qt_executable_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <climits>
#include <unistd.h>

namespace trindle::platform {

QString QtExecutableDirectory::Path() const { return QFile::decodeName(NativePath()); }

QByteArray QtExecutableDirectory::NativePath() const {
    char exe[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe);
    // readlink cuts a long target silently, so a completely filled buffer counts as failure.
    if (length <= 0 || length == ssize_t(sizeof exe))
        return QFile::encodeName(QCoreApplication::applicationDirPath());
    const QByteArrayView path(exe, length);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    // "/opt/trindle" gives "/opt", and "/trindle" gives "/".
    return slash == 0 ? QByteArray("/") : path.first(slash).toByteArray();
}

QChar QtExecutableDirectory::Separator() const { return QDir::separator(); }

} // namespace trindle::platform
