#include "platform/qt_instance_lock.h"

#include "platform/instance_name.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace trindle::platform {

namespace {

QByteArray ThisUsersInstanceName() {
    QFile map(QStringLiteral("/proc/self/uid_map"));
    const QByteArray uidMap = map.open(QIODevice::ReadOnly) ? map.readAll() : QByteArray();
    const QByteArray display = DisplayOf(QGuiApplication::platformName().toUtf8(), qgetenv("DISPLAY"),
                                         qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_RUNTIME_DIR"));
    return InstanceName(UserOutsideNamespace(::getuid(), uidMap), display);
}

} // namespace

QtInstanceLock::QtInstanceLock(QByteArray name, std::function<void()> pause)
    : name_(name.isEmpty() ? ThisUsersInstanceName() : std::move(name)), pause_(std::move(pause)) {
    if (!pause_)
        pause_ = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
}

QtInstanceLock::~QtInstanceLock() {
    checks_.reset();
    if (socket_ >= 0)
        ::close(socket_);
}

namespace {

sockaddr_un AbstractAddress(const QByteArray& name, socklen_t& size) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const auto length =
        std::min<std::size_t>(static_cast<std::size_t>(name.size()), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.constData(), length); // sun_path[0] stays NUL: abstract
    size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    return address;
}

enum class Holder { Ours, NotOurs, NotListening };

// Who holds the name: a program of this user when it listens and the system vouches for the user it
// runs as. A name that another user bound first is not an instance of ours, and must not keep every
// start of ours away. A holder whose queue is full (stopped, so that it takes no checks) cannot be
// asked, and counts as ours: the name is taken. One that refuses the connection has bound the name
// and does not listen, or not yet.
Holder HolderOf(const sockaddr_un& address, socklen_t size) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Holder::Ours; // no way to ask: the name is taken, so take it as ours
    Holder holder = Holder::NotOurs;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
        ucred peer = {};
        socklen_t peerSize = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 && peer.uid == ::getuid())
            holder = Holder::Ours;
    } else if (errno == EAGAIN) {
        holder = Holder::Ours;
    } else if (errno == ECONNREFUSED || errno == ENOENT) { // ENOENT: the holder has just gone
        holder = Holder::NotListening;
    }
    ::close(fd);
    return holder;
}

// How often a name that is bound and not listened on is asked before it counts as free.
constexpr int kAsksOfASilentName = 25;

} // namespace

bool QtInstanceLock::AnotherInstanceRunning() {
    if (socket_ >= 0)
        return false;
    socklen_t size = 0;
    const sockaddr_un address = AbstractAddress(name_, size);
    for (int ask = 1;; ++ask) {
        // Close-on-exec, so that a browser the program starts does not hold the name after it ends.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false; // no socket to check with: let the program run rather than refuse it
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
            // Listening lets a later start ask who holds the name; a stopped holder still answers,
            // since the system completes the connection, until its queue is full.
            if (::listen(fd, SOMAXCONN) == 0 && QCoreApplication::instance()) {
                checks_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
                QObject::connect(checks_.get(), &QSocketNotifier::activated, [this] { AnswerChecks(); });
            }
            socket_ = fd;
            return false;
        }
        const int error = errno;
        ::close(fd);
        // Any other failure (a policy that forbids Unix sockets) leaves the check off, as above.
        if (error != EADDRINUSE)
            return false;
        switch (HolderOf(address, size)) {
        case Holder::Ours:
            return true;
        case Holder::NotOurs:
            return false;
        case Holder::NotListening:
            // Another start between its bind and its listen holds the name; a name that stays
            // silent (bound by a program that never listens) is passed by after a few asks.
            if (ask >= kAsksOfASilentName)
                return false;
            pause_();
            break;
        }
    }
}

void QtInstanceLock::AnswerChecks() {
    for (;;) {
        const int fd = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        ::close(fd);
    }
}

} // namespace trindle::platform
