/*
 * Pushes and pops Qt's override cursor, counting the pushes so that a Restore without a matching
 * Set does nothing.
 */
#include "platform/qt_wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace trindle::platform {

void QtWaitCursor::Set() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++depth_;
}

void QtWaitCursor::Restore() {
    if (depth_ == 0)
        return;
    --depth_;
    QGuiApplication::restoreOverrideCursor();
}

} // namespace trindle::platform
