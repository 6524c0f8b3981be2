#include "ui/search_lock.h"

#include "pane/exact_text_edit.h"

namespace trindle::ui {

SearchLock::SearchLock(const app::AppState& state, platform::ExactTextEdit& upperPane)
    : state_(state), upper_(upperPane) {}

// The length settles almost every edit; only an edit that keeps the length compares the content.
bool SearchLock::Differs() const {
    return upper_.TextLength() != state_.LockedText.size() || upper_.Text() != state_.LockedText;
}

void SearchLock::Apply() {
    if (!state_.SearchMode) {
        // The pane changes outside a search: the next search marks afresh.
        marked_ = false;
        return;
    }
    // The pass raised by the lock's own write finds the locked text in place: nothing to compare.
    if (restoring_)
        return;
    restoring_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{restoring_};
    Restore();
}

void SearchLock::Restore() {
    // Every change since the mark is in the pane's undo history, and undoing all of it is exact. The
    // length check costs nothing and would catch a mark that went astray.
    if (marked_) {
        if (upper_.RevertToMark() && upper_.TextLength() == state_.LockedText.size())
            return;
        marked_ = false;
    }
    // The first edit of a search: the undo history also holds what was done before the search began,
    // and the edit may have joined the last of those steps (typing coalesces). So undo one step, and
    // check the result; store the locked text only when that did not bring it back.
    upper_.undo();
    if (Differs())
        upper_.StoreText(state_.LockedText);
    upper_.MarkRevertPoint();
    marked_ = true;
}

} // namespace trindle::ui
