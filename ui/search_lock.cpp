#include "ui/search_lock.h"

#include "platform/exact_text_edit.h"

namespace trindle::ui {

SearchLock::SearchLock(const app::AppState& state, platform::ExactTextEdit& upperPane)
    : state_(state), upper_(upperPane) {}

// The length settles almost every edit; only an edit that keeps the length compares the content.
bool SearchLock::Differs() const {
    return upper_.TextLength() != state_.LockedText.size() || upper_.Text() != state_.LockedText;
}

void SearchLock::Apply() {
    // The pass raised by the lock's own store finds the locked text in place: nothing to compare.
    if (!state_.SearchMode || restoring_)
        return;
    if (!Differs())
        return;
    restoring_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{restoring_};
    upper_.StoreText(state_.LockedText);
}

} // namespace trindle::ui
