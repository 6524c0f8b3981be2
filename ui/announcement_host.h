// What the announcement dialog needs of the program's life: hiding and showing the main window,
// and asking for the main window to close.
#pragma once

namespace trindle::ui {

class AnnouncementHost {
public:
    virtual ~AnnouncementHost() = default;
    virtual void HideMainWindow() = 0;
    virtual void ShowMainWindow() = 0;
    // Runs the closing sequence; when the close goes through it throws platform::ProgramClosing, so
    // that the handler that asked does not go on.
    virtual void AskMainWindowToClose() = 0;
};

} // namespace trindle::ui
