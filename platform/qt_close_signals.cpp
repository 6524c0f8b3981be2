/*
 * Carries close signals from the signal handler to the event loop, and forwards the session's end
 * as a Qt signal. The handler writes a byte into one end of a socket pair; a notifier on the other
 * end calls Drain, which emits received(). The pair is shared by the whole process, so the
 * destructor restores the old signal actions before closing it.
 */
#include "platform/qt_close_signals.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace trindle::platform {

namespace {

int signalPipe[2] = {-1, -1};

// The socket does not block, so a full buffer drops the byte; those still unread wake the notifier
// anyway.
extern "C" void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

QtTerminationSignal::QtTerminationSignal(QObject* parent) : TerminationSignal(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return; // without the pair the signals keep their default action: the process ends unsaved
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QtTerminationSignal::Drain);
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kCloseSignals); ++i) {
        // A reference into previous_, so a skipped signal too has its old action saved for the
        // destructor.
        struct sigaction& before = previous_[i];
        ::sigaction(kCloseSignals[i], nullptr, &before);
        // A signal ignored from the start stays ignored: nohup's SIGHUP, a background job's SIGINT.
        if (before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(kCloseSignals[i], &action, nullptr);
    }
}

QtTerminationSignal::~QtTerminationSignal() {
    if (!notifier_)
        return;
    for (std::size_t i = 0; i < std::size(kCloseSignals); ++i)
        ::sigaction(kCloseSignals[i], &previous_[i], nullptr);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void QtTerminationSignal::Drain() {
    char bytes[16];
    bool any = false;
    // Reads until the socket is empty, so three queued bytes still give one received().
    while (::read(signalPipe[1], bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        emit received();
}

QtSessionEnd::QtSessionEnd(QObject* parent) : SessionEnd(parent) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { emit ending(); });
    }
}

} // namespace trindle::platform
