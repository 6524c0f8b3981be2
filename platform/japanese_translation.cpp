/*
 * Loads Qt's qtbase_ja catalogue and installs it on the application, whose child the translator
 * is, so it lives as long as the application.
 */
#include "platform/japanese_translation.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace trindle::platform {

bool InstallJapaneseTranslation(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace trindle::platform
