// The other close request from outside the program: the end of the user's log-on, from the session
// manager. It arrives as a Qt signal on the one user-interface thread, from the event loop.
#pragma once

#include <QObject>

namespace trindle::platform {

class SessionEnd : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The user's log-on ends (log-off or shut-down).
    void ending();
};

} // namespace trindle::platform
