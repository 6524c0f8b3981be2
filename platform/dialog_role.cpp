/*
 * Marks a window with a dynamic property and has an accessibility factory, installed once per
 * process, answer for marked windows with the dialog role.
 */
#include "platform/dialog_role.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace trindle::platform {

namespace {

constexpr char kDialogRole[] = "trindleDialogRole";

QAccessibleInterface* DialogAccessible(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->isWindow() && widget->property(kDialogRole).toBool())
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    // Null leaves the object to Qt's other factories and its default interface.
    return nullptr;
}

} // namespace

void ReportAsDialog(QWidget& window) {
    static const bool installed = [] {
        QAccessible::installFactory(DialogAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    window.setProperty(kDialogRole, true);
}

} // namespace trindle::platform
