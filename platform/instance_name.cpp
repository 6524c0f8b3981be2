#include "platform/instance_name.h"

#include <QCryptographicHash>
#include <QList>

#include <sys/un.h>

namespace trindle::platform {

namespace {

bool AllDigits(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// DISPLAY is [protocol/][host]:number[.screen]. The screen is only which of the server's screens
// the windows go to; the local socket can be asked for by an empty host, by "unix", or by the
// protocol "unix". A form that does not parse stays as it is, so that it still names one server.
QByteArray XServerOf(const QByteArray& display) {
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return display;
    QByteArray host = display.left(colon);
    QByteArray number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    if (!AllDigits(number) || host.endsWith(':')) // a DECnet "host::0" is left alone
        return display;
    QByteArray protocol;
    if (const qsizetype slash = host.indexOf('/'); slash >= 0) {
        protocol = host.left(slash);
        host = host.mid(slash + 1);
    }
    if (protocol == "unix" || host == "unix")
        host.clear();
    return host + ':' + number;
}

} // namespace

QByteArray DisplayOf(const QByteArray& platform, const QByteArray& xDisplay, const QByteArray& waylandDisplay,
                     const QByteArray& runtimeDir) {
    if (platform == "xcb")
        return XServerOf(xDisplay);
    if (platform.startsWith("wayland")) {
        const QByteArray socket = waylandDisplay.isEmpty() ? QByteArray("wayland-0") : waylandDisplay;
        return "wayland:" + (socket.startsWith('/') ? socket : runtimeDir + '/' + socket);
    }
    return platform;
}

uid_t UserOutsideNamespace(uid_t uid, const QByteArray& uidMap) {
    // Lines of "first-inside first-outside count".
    for (const QByteArray& line : uidMap.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 3)
            continue;
        bool ok[3] = {};
        const qulonglong inside = fields[0].toULongLong(&ok[0]);
        const qulonglong outside = fields[1].toULongLong(&ok[1]);
        const qulonglong count = fields[2].toULongLong(&ok[2]);
        if (ok[0] && ok[1] && ok[2] && uid >= inside && uid - inside < count)
            return static_cast<uid_t>(outside + (uid - inside));
    }
    return uid;
}

QByteArray InstanceName(uid_t user, const QByteArray& display) {
    const QByteArray prefix = "trindle/" + QByteArray::number(user) + '/';
    // The abstract name follows the address's leading NUL.
    constexpr qsizetype room = sizeof(sockaddr_un::sun_path) - 1;
    if (prefix.size() + display.size() <= room)
        return prefix + display;
    return prefix + QCryptographicHash::hash(display, QCryptographicHash::Sha1).toHex();
}

} // namespace trindle::platform
