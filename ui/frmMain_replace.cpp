// The main window's side of the search and replace dialog: opening it from the replace and search
// commands, the search lock of the upper pane, and what the dialog asks of this window.
#include "ui/frmMain.h"

#include "ui/replace_controller.h"
#include "ui/search_lock.h"

#include <QAction>
#include <QMenu>

namespace trindle::ui {

void frmMain::BuildReplace() {
    searchLock_ = std::make_unique<SearchLock>(state_, *text1_);
    replace_ = new ReplaceController(state_, messages_, *this, this, this);
    // The commands emit this after their refusals and the overwrite question, with Busy still set.
    connect(this, &frmMain::searchReplaceRequested, this, [this](SearchReplaceMode mode) {
        if (mode == SearchReplaceMode::Replace)
            replace_->OpenForReplace();
        else
            replace_->OpenForSearch();
    });
}

void frmMain::FocusUpperPane() {
    activateWindow();
    text1_->setFocus(Qt::OtherFocusReason);
}

void frmMain::SetFileMenuEnabled(bool enabled) { mnuFile_->menuAction()->setEnabled(enabled); }

bool frmMain::MainWindowIsNormal() const {
    return !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}

void frmMain::CloseSearchDialog() { replace_->CloseDialog(); }

} // namespace trindle::ui
