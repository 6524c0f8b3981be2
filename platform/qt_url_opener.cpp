#include "platform/qt_url_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace trindle::platform {

bool QtUrlOpener::Open(const QString& url) {
    const QUrl address(url);
    if (!address.isValid() || address.isEmpty())
        return false;
    // The opener runs detached, so Qt only knows whether it could be started. A local page that is
    // not there is a failure we can see ourselves, instead of a browser error page or nothing.
    if (address.isLocalFile() && !QFileInfo(address.toLocalFile()).isFile())
        return false;
    return QDesktopServices::openUrl(address);
}

} // namespace trindle::platform
