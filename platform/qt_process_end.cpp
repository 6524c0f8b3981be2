#include "platform/qt_process_end.h"

#include <QApplication>
#include <QWidget>

namespace trindle::platform {

void QtProcessEnd::End() {
    if (ending_)
        return;
    ending_ = true;
    // Close what is still open (a waiting message box, file dialog or menu among them), then leave
    // every event loop: the nested ones return to their callers, which stop, and the main one
    // returns to main().
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible())
            window->close();
    }
    QCoreApplication::exit(0);
}

} // namespace trindle::platform
