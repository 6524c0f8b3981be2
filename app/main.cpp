// Trindle's entry point: the application, its Japanese standard buttons, and the main window.
#include "app/app_state.h"
#include "platform/cached_clipboard.h"
#include "platform/japanese_translation.h"
#include "platform/program_name.h"
#include "platform/qt_clipboard.h"
#include "platform/qt_file_dialog_service.h"
#include "platform/qt_message_boxes.h"
#include "platform/system_code_page.h"
#include "ui/frmMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(trindle::platform::ProgramName());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.trindle.Trindle"));
    trindle::platform::InstallJapaneseTranslation(app);

    trindle::app::AppState state;
    trindle::platform::QtClipboard systemClipboard;
    trindle::platform::CachedClipboard clipboard(systemClipboard);
    trindle::platform::QtMessageBoxes messages;
    trindle::platform::QtFileDialogService fileDialogs(nullptr);
    // The code page comes from the locale, which QApplication has set up by now.
    const auto codePage = trindle::platform::SystemCodePageConverter();
    trindle::ui::frmMain window(state, {messages, clipboard, fileDialogs, *codePage});
    window.show();
    return QApplication::exec();
}
