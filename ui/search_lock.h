// The search lock: while the search dialog is open in search mode, every change to the upper pane is
// undone at once, back to the text the pane held when the search began. The main window applies it
// as the first step of the upper pane's change handler.
#pragma once

#include "app/app_state.h"

namespace trindle::platform {
class ExactTextEdit;
}

namespace trindle::ui {

class SearchLock {
public:
    SearchLock(const app::AppState& state, platform::ExactTextEdit& upperPane);

    // Outside search mode this reads nothing of the pane. In search mode it brings the locked text
    // back when the pane differs from it: by undoing the edit where it can (a key press in a large
    // text costs the key's change, not the text), by storing the locked text where it cannot. The
    // write raises the change handler once more, and that pass writes nothing.
    void Apply();

private:
    bool Differs() const;
    void Restore();

    const app::AppState& state_;
    platform::ExactTextEdit& upper_;
    bool restoring_ = false;
    // The pane's revert point is at the locked text of the search that is on.
    bool marked_ = false;
};

} // namespace trindle::ui
