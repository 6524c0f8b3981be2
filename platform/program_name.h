// The program's name: the main window's caption and the title of every message box.
#pragma once

#include <QString>

namespace trindle::platform {

inline QString ProgramName() { return QStringLiteral("Trindle"); }

} // namespace trindle::platform
