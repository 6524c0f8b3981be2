// The users of the tests that hand files to another user (run as root, skipped otherwise): nobody
// owns the files, and a second user in a group of the test's own saves them through setpriv.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace trindle::testing {

// nobody, a group of its own for the test, and a second user in that group.
constexpr uid_t Owner = 65534;
constexpr gid_t OwnersGroup = 65534;
constexpr gid_t SharedGroup = 60001;
constexpr uid_t Member = 60002;

// This test binary run by the group member with `arguments`: no other group, no privilege.
inline int RunAsMember(const QStringList& arguments) {
    return QProcess::execute(
        QStringLiteral("setpriv"),
        QStringList{QStringLiteral("--reuid=%1").arg(Member), QStringLiteral("--regid=%1").arg(SharedGroup),
                    QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath()} +
            arguments);
}

} // namespace trindle::testing
