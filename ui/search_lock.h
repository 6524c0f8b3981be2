// The search lock: while the search dialog is open in search mode, every change to the upper pane is
// undone at once by writing back the text the pane held when the search began. The main window applies
// it as the first step of the upper pane's change handler.
#pragma once

#include "app/app_state.h"

namespace trindle::platform {
class ExactTextEdit;
}

namespace trindle::ui {

class SearchLock {
public:
    SearchLock(const app::AppState& state, platform::ExactTextEdit& upperPane);

    // Outside search mode this reads nothing of the pane. In search mode it restores the locked text
    // when the pane differs from it; the store raises the change handler once more, and that pass
    // writes nothing.
    void Apply();

private:
    bool Differs() const;

    const app::AppState& state_;
    platform::ExactTextEdit& upper_;
    bool restoring_ = false;
};

} // namespace trindle::ui
