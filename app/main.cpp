// Trindle's entry point: the application and its Japanese standard buttons, the services, the main
// window and the program's life, which decides whether the event loop runs at all.
#include "app/app_state.h"
#include "app/lifecycle.h"
#include "app/real_services.h"
#include "platform/japanese_translation.h"
#include "platform/program_name.h"
#include "ui/frmMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(trindle::platform::ProgramName());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.trindle.Trindle"));
    trindle::platform::InstallJapaneseTranslation(app);
    // The program's life ends the process itself; Qt must not end it while the main window is
    // hidden behind the announcement, or while a start-up message is the only window.
    QApplication::setQuitOnLastWindowClosed(false);

    trindle::app::AppState state;
    trindle::app::RealServices services;
    trindle::ui::frmMain window(state, services.Bundle());
    trindle::app::Lifecycle life(state, services.Bundle(), window);
    // A close signal that the user-interface thread cannot hear still stores the counter.
    life.KeepCounterCopy(services.UnheardCloseCounter());
    if (!life.Start())
        return 0;
    return QApplication::exec();
}
