/*
 * Passes the request straight to Qt's application-wide beep.
 */
#include "platform/qt_beeper.h"

#include <QApplication>

namespace trindle::platform {

void QtBeeper::Beep() { QApplication::beep(); }

} // namespace trindle::platform
