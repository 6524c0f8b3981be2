// The main window's load, query-unload and unload handlers. Their steps belong to the program's
// life (app/lifecycle.h), which the window reaches through MainWindowLife; here is only where the
// window's own events meet them.
#include "ui/frmMain.h"

#include "platform/program_closing.h"

#include <QCloseEvent>

#include <utility>

namespace trindle::ui {

void frmMain::FormLoad() {
    if (life_)
        life_->Load();
}

void frmMain::CloseFor(CloseCause cause) {
    closeCause_ = cause;
    close();
    closeCause_ = CloseCause::User;
}

// Every close request comes here: the close box, the system menu, Alt+F4, and every routine that
// asks through CloseFor. A request that arrives once the window has unloaded (the process is
// ending) only lets it go.
void frmMain::closeEvent(QCloseEvent* event) {
    if (unloaded_) {
        event->accept();
        return;
    }
    const CloseCause cause = std::exchange(closeCause_, CloseCause::User);
    bool cancel = false;
    try {
        cancel = FormQueryUnload(cause);
    } catch (const platform::ProgramClosing&) {
        // A further close request ended the closing while the query-unload handler waited (on its
        // message box): the unload handler has run, and the window lets go.
        unloaded_ = true;
        event->accept();
        return;
    }
    if (cancel) {
        event->ignore();
        return;
    }
    unloaded_ = life_ != nullptr;
    event->accept();
    FormUnload();
}

bool frmMain::FormQueryUnload(CloseCause cause) { return life_ && life_->QueryUnload(cause); }

void frmMain::FormUnload() {
    if (life_)
        life_->Unload();
}

} // namespace trindle::ui
