// What the search and replace dialog needs of the main window, as a small seam: the main window
// implements it, and the dialog's tests implement it with two bare panes and recorded calls.
#pragma once

#include <QString>

namespace trindle::platform {
class ExactTextEdit;
}

namespace trindle::ui {

// The two message boxes the dialog shows, titled with the program's name. Each waits for the user
// before it returns.
class DialogMessages {
public:
    virtual ~DialogMessages() = default;
    virtual void Information(const QString& text) = 0;
    virtual void Warning(const QString& text) = 0;
};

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
    virtual DialogMessages& Messages() = 0;
};

} // namespace trindle::ui
