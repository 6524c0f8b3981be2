// What the main window's load, query-unload and unload handlers hand over to the program's life
// (app/lifecycle.h): the start-up steps, the closing sequence, and the one way for any routine to
// ask for the main window to close. The window knows only this seam, never the rest of app/.
#pragma once

namespace trindle::ui {

// Why the main window is asked to close. Only the end of the user's log-on is told apart from the
// others by the closing sequence; the rest are kept apart for the reader of a test.
enum class CloseCause { User, Program, TaskManager, SessionEnd };

class MainWindowLife {
public:
    virtual ~MainWindowLife() = default;

    // The load handler's steps, run once before the window is first shown.
    virtual void Load() = 0;
    // The query-unload handler's steps at every close request; true cancels the close.
    virtual bool QueryUnload(CloseCause cause) = 0;
    // The unload handler's steps once a close went through: the other windows close and the
    // process ends.
    virtual void Unload() = 0;
    // Asks for the main window to close. When the close goes through, this does not return: it
    // throws platform::ProgramClosing, so that the routine that asked never goes on.
    virtual void AskToClose(CloseCause cause) = 0;
};

} // namespace trindle::ui
