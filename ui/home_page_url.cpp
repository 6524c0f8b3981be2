/*
 * Prefers an address compiled in at build time; without one, it turns the page's path under the
 * application directory into a URL.
 */
#include "ui/home_page_url.h"

#include <QUrl>

#ifndef TRINDLE_HOME_PAGE_URL
#define TRINDLE_HOME_PAGE_URL ""
#endif

namespace trindle::ui {

QString HomePageUrl(const QString& appDir) {
    const QString configured = QStringLiteral(TRINDLE_HOME_PAGE_URL);
    if (!configured.isEmpty())
        return configured;
    return QUrl::fromLocalFile(appDir + QStringLiteral("homepage/index.html")).toString();
}

} // namespace trindle::ui
