/*
 * Keeps the dialog in a pointer that is emptied when the dialog unloads, so both openings reuse an
 * open dialog or build a new one. The search opening also sets the shared search state, then
 * reshapes the dialog; the replace opening leaves that state alone.
 */
#include "ui/replace_controller.h"

#include "pane/exact_text_edit.h"
#include "ui/frmReplace.h"
#include "ui/replace_host.h"

namespace trindle::ui {

ReplaceController::ReplaceController(app::AppState& state, platform::MessageBoxes& messages,
                                     ReplaceHost& host, QWidget* dialogParent, QObject* parent)
    : QObject(parent), state_(state), messages_(messages), host_(host), dialogParent_(dialogParent) {}

frmReplace* ReplaceController::Dialog() const { return dialog_.data(); }

frmReplace& ReplaceController::Build() {
    if (!dialog_) {
        auto* dialog = new frmReplace(state_, messages_, host_, dialogParent_.data());
        // A closed dialog only waits for its deletion: the next opening builds a new one.
        connect(dialog, &frmReplace::unloaded, this, [this] { dialog_.clear(); });
        dialog_ = dialog;
    }
    return *dialog_;
}

void ReplaceController::Show(frmReplace& dialog) {
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

void ReplaceController::OpenForReplace() {
    frmReplace& dialog = Build();
    Show(dialog);
    dialog.EnableReplacementBox();
    dialog.PreFillFromUpperSelection();
}

void ReplaceController::OpenForSearch() {
    // Read before Build, which fills dialog_ and would make a new dialog look already open.
    const bool fresh = !dialog_;
    frmReplace& dialog = Build();
    if (!fresh)
        Show(dialog);
    // A change to the upper pane between these two lines would make the search lock restore an
    // older LockedText.
    state_.SearchMode = true;
    state_.LockedText = host_.UpperPane().Text();
    dialog.ApplySearchShape();
    if (fresh)
        Show(dialog);
    dialog.PreFillFromUpperSelection();
}

void ReplaceController::CloseDialog() {
    if (dialog_)
        dialog_->close();
}

} // namespace trindle::ui
