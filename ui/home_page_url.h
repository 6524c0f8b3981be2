// HomePageUrl: the address the announcement's picture opens. A packager sets it with the CMake cache
// setting TRINDLE_HOME_PAGE_URL; left empty, it is Trindle's own home page installed beside the
// executable, homepage/index.html in the application directory, as a local file URL.
#pragma once

#include <QString>

namespace trindle::ui {

// `appDir` ends in the platform's separator.
QString HomePageUrl(const QString& appDir);

} // namespace trindle::ui
