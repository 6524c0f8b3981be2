// The end of the log-on, on Qt.
#pragma once

#include "platform/session_end.h"

namespace trindle::platform {

// Qt's session manager: commitDataRequest is the end of the user's log-on.
class QtSessionEnd : public SessionEnd {
    Q_OBJECT
public:
    explicit QtSessionEnd(QObject* parent = nullptr);
};

} // namespace trindle::platform
