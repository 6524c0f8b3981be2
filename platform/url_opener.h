// Opening an address in the default browser. Its Qt implementation is in qt_url_opener.h.
#pragma once

#include <QString>

namespace trindle::platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Opens `url` in the system's default browser; false when it could not be handed over.
    virtual bool Open(const QString& url) = 0;
};

} // namespace trindle::platform
