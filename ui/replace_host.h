// What the search and replace dialog needs of the main window, as a small seam: the main window
// implements it, and the dialog's tests implement it with two bare panes and recorded calls.
#pragma once

namespace trindle::platform {
class ExactTextEdit;
class WaitCursor;
} // namespace trindle::platform

namespace trindle::ui {

class ReplaceHost {
public:
    virtual ~ReplaceHost() = default;
    // The upper pane is searched and selected in, and never written by the dialog; the lower pane
    // receives the replace result.
    virtual platform::ExactTextEdit& UpperPane() = 0;
    virtual platform::ExactTextEdit& LowerPane() = 0;
    // Moves the keyboard focus to the upper pane (activating the main window), so that the match the
    // search selects there is shown.
    virtual void FocusUpperPane() = 0;
    // The main window's File menu.
    virtual void SetFileMenuEnabled(bool enabled) = 0;
    // The main window is neither minimized nor maximized.
    virtual bool MainWindowIsNormal() const = 0;
    // The program's wait cursor, shown while the main button searches or replaces.
    virtual platform::WaitCursor& WorkCursor() = 0;
};

} // namespace trindle::ui
