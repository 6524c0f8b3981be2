// Opening an address through Qt.
#pragma once

#include "platform/url_opener.h"

namespace trindle::platform {

// Through QDesktopServices (xdg-open on Linux). A local file URL whose file is missing fails.
class QtUrlOpener : public UrlOpener {
public:
    bool Open(const QString& url) override;
};

} // namespace trindle::platform
