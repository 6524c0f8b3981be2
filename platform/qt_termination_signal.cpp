#include "platform/qt_termination_signal.h"

#include "platform/close_watchdog.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace trindle::platform {

namespace {

int signalPipe[2] = {-1, -1};
std::atomic<CloseWatchdog*> signalWatchdog{nullptr};

extern "C" void OnTerminate(int signal) {
    const int savedErrno = errno;
    // The watchdog counts the request before its byte can be read, so that it never sees more heard
    // than came.
    if (CloseWatchdog* watchdog = signalWatchdog.load())
        watchdog->Requested(signal);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

QtTerminationSignal::QtTerminationSignal(QObject* parent) : TerminationSignal(parent) { Install(); }

QtTerminationSignal::QtTerminationSignal(CloseWatchdog& watchdog, QObject* parent)
    : TerminationSignal(parent), watchdog_(&watchdog) {
    Install();
}

void QtTerminationSignal::Install() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return; // without the pair the signals keep their default action: the process ends unsaved
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QtTerminationSignal::Drain);
    // Before the handler: every byte that the user-interface thread reads was counted by the watchdog.
    signalWatchdog.store(watchdog_);
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kCloseSignals); ++i) {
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
    signalWatchdog.store(nullptr);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void QtTerminationSignal::Drain() {
    char bytes[16];
    long heard = 0;
    for (ssize_t got; (got = ::read(signalPipe[1], bytes, sizeof bytes)) > 0;)
        heard += got;
    if (heard == 0)
        return;
    if (watchdog_)
        watchdog_->Heard(heard);
    emit received();
}

} // namespace trindle::platform
