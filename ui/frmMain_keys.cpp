// The desktop's usual keys: Ctrl+O opens a file, Ctrl+F searches, Ctrl+H replaces, Ctrl+Q quits.
// Each key does what its button or File menu item does when clicked at that moment: a disabled button
// or a File menu that cannot be opened takes no key, and the command's own refusals (Busy, search
// mode, an empty upper pane) apply as they do to a click.
#include "ui/frmMain.h"

#include "ui/main_window_layout.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

namespace trindle::ui {

void frmMain::BuildUsualKeys() {
    for (const UsualKeyRow& row : kUsualKeys) {
        // The window's own keys: they reach it wherever its focus is, a pane included (no pane binds
        // one of them), and not while another window, such as the search dialog, is active.
        auto* shortcut = new QShortcut(QKeySequence(row.key.toString(), QKeySequence::PortableText), this);
        shortcut->setObjectName(row.key.toString());
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        const QStringView control = row.control;
        connect(shortcut, &QShortcut::activated, this, [this, control] { PressUsualKey(control); });
    }
}

// A click of the button, or a choice of the item from the File menu: the click and the choice carry
// their own handlers' guards, so that no failure leaves the key's handler.
void frmMain::PressUsualKey(QStringView control) {
    if (QAction* item = MenuItem(control)) {
        if (mnuFile_->menuAction()->isEnabled() && item->isEnabled())
            item->trigger();
        return;
    }
    for (const ControlRow& row : kButtonRows) {
        if (row.name == control) {
            QPushButton* button = Command(row.number);
            if (button->isEnabled())
                button->click();
            return;
        }
    }
}

} // namespace trindle::ui
