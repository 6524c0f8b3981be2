// The exact text widget's accessible interfaces (exact_text_edit_accessible.cpp), which Qt's
// accessibility makes through this factory once it is installed.
#pragma once

#include <QAccessibleInterface>
#include <QString>

class QObject;

namespace trindle::platform {

// The interface of `object` when it is a pane's view or widget, else nullptr (for Qt's own).
QAccessibleInterface* AccessibleFor(const QString& key, QObject* object);

} // namespace trindle::platform
