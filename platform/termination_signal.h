// A close request from outside the program: a close signal (SIGTERM from a task manager or `kill`,
// SIGHUP and SIGINT from the terminal it was started from). It arrives as a Qt signal on the one
// user-interface thread, from the event loop; the end of the log-on is SessionEnd's.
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

} // namespace trindle::platform
