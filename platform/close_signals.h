// The two close requests that come from outside the program: a close signal (SIGTERM from a task
// manager or `kill`, SIGHUP and SIGINT from the terminal it was started from) and the end of the
// user's log-on (the session manager). Each arrives as a Qt signal on the one
// user-interface thread, from the event loop.
#pragma once

#include <QObject>

namespace trindle::platform {

class TerminationSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void received();
};

class SessionEnd : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The user's log-on ends (log-off or shut-down).
    void ending();
};

} // namespace trindle::platform
