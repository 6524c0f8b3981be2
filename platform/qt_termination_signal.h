// The close signals, on Linux and Qt.
#pragma once

#include "platform/termination_signal.h"

#include <csignal>
#include <iterator>

class QSocketNotifier;

namespace trindle::platform {

class CloseWatchdog;

// Turns SIGTERM, SIGHUP (the terminal it was started from closes) and SIGINT (Ctrl+C there) into
// received() on the user-interface thread: the signal handler only writes a byte into a socket pair,
// and a QSocketNotifier on the other end emits from the event loop. A signal that the process was
// started with ignored is left ignored. One instance per process; its end puts back the actions it
// found. With a watchdog (close_watchdog.h), each signal also wakes it, and each read of the bytes
// tells it the requests were heard.
class QtTerminationSignal : public TerminationSignal {
    Q_OBJECT
public:
    static constexpr int kCloseSignals[] = {SIGTERM, SIGHUP, SIGINT};

    explicit QtTerminationSignal(QObject* parent = nullptr);
    // `watchdog` must outlive this object.
    explicit QtTerminationSignal(CloseWatchdog& watchdog, QObject* parent = nullptr);
    ~QtTerminationSignal() override;

private:
    void Install();
    void Drain();

    CloseWatchdog* watchdog_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previous_[std::size(kCloseSignals)] = {};
};

} // namespace trindle::platform
