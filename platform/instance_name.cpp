#include "platform/instance_name.h"

#include <QCryptographicHash>
#include <QList>

#include <cstdlib>
#include <sys/un.h>

namespace trindle::platform {

namespace {

// Reads a number as the X library does (strtoul in base 10: blanks and a sign before the digits
// allowed, "082" is 82), into `number`; the rest of the text follows in `end`. False without a digit.
bool ReadXNumber(const char* text, int& number, const char*& end) {
    char* stop = nullptr;
    const unsigned long value = std::strtoul(text, &stop, 10);
    if (stop == text)
        return false;
    number = static_cast<int>(value); // the library keeps an int, wrapping as this cast does
    end = stop;
    return true;
}

// DISPLAY is [protocol/][host]:number[.screen], taken apart as the X library takes it apart: the
// protocol ends at the last "/", the host at the last ":", and the number and the screen are read
// as numbers, so that ":082", ":+82" and ": 82" all reach display 82 and are one server here too.
// The screen is only which of the server's screens the windows go to; the local socket can be asked
// for by an empty host, by "unix", or by the protocol "unix". A form the library refuses stays as
// it is: no program reaches a server through it.
QByteArray XServerOf(const QByteArray& display) {
    const qsizetype slash = display.lastIndexOf('/');
    const QByteArray protocol = slash >= 0 ? display.left(slash) : QByteArray();
    const QByteArray address = display.mid(slash + 1);
    const qsizetype colon = address.lastIndexOf(':');
    if (colon < 0)
        return display;
    QByteArray host = address.left(colon);
    const QByteArray numbers = address.mid(colon + 1); // NUL-terminated, as strtoul needs
    int number = 0;
    const char* end = nullptr;
    if (!ReadXNumber(numbers.constData(), number, end))
        return display;
    if (*end != '\0') {
        int screen = 0;
        const char* screenEnd = nullptr;
        if (*end != '.' || !ReadXNumber(end + 1, screen, screenEnd) || *screenEnd != '\0')
            return display;
    }
    if (host.endsWith(':')) // a DECnet "host::0" is left alone
        return display;
    if (protocol == "unix" || host == "unix")
        host.clear();
    return host + ':' + QByteArray::number(number);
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
