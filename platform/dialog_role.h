// Gives a dialog built on a plain QWidget window the role of a dialog for assistive technology.
// Qt reports such a window as a filler, so a screen reader would not announce it as a dialog.
#pragma once

class QWidget;

namespace trindle::platform {

// Call first in the window's constructor, before anything asks for its accessible interface (a
// title set, a show), since the interface made then is kept for the window's life.
void ReportAsDialog(QWidget& window);

} // namespace trindle::platform
