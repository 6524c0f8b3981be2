// Qt's own Japanese translation (qtbase_ja), so that the standard buttons of message boxes and
// dialogs read はい, いいえ, キャンセル whatever the system's language.
#pragma once

#include <QCoreApplication>

namespace trindle::platform {

// Installs the translation on `app`; false when Qt's translation files lack it.
bool InstallJapaneseTranslation(QCoreApplication& app);

} // namespace trindle::platform
