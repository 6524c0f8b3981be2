// SIGTERM and the end of the log-on, on Linux and Qt.
#pragma once

#include "platform/close_signals.h"

class QSocketNotifier;

namespace trindle::platform {

// Turns SIGTERM into received() on the user-interface thread: the signal handler only writes a
// byte into a socket pair, and a QSocketNotifier on the other end emits from the event loop. One
// instance per process.
class QtTerminationSignal : public TerminationSignal {
    Q_OBJECT
public:
    explicit QtTerminationSignal(QObject* parent = nullptr);
    ~QtTerminationSignal() override;

private:
    void Drain();

    QSocketNotifier* notifier_ = nullptr;
};

// Qt's session manager: commitDataRequest is the end of the user's log-on.
class QtSessionEnd : public SessionEnd {
    Q_OBJECT
public:
    explicit QtSessionEnd(QObject* parent = nullptr);
};

} // namespace trindle::platform
