// The program's life in one place: the start-up steps of the main window's load handler, the
// closing sequence of its query-unload and unload handlers, and the one way for any routine to ask
// for the main window to close.
#pragma once

#include "app/app_state.h"
#include "platform/services.h"
#include "ui/main_window_life.h"

namespace trindle::ui {
class frmMain;
}

namespace trindle::app {

class Lifecycle : public ui::MainWindowLife {
public:
    Lifecycle(AppState& state, platform::Services services, ui::frmMain& window);
    ~Lifecycle() override;
    Lifecycle(const Lifecycle&) = delete;
    Lifecycle& operator=(const Lifecycle&) = delete;

    // Runs the main window's load handler and shows the window. False when the start ended in a
    // close (a refusal): the process then ends without entering the event loop.
    bool Start();

    void Load() override;
    bool QueryUnload(ui::CloseCause cause) override;
    void Unload() override;
    void AskToClose(ui::CloseCause cause) override;

    // The close went through: the process is ending.
    bool Closing() const { return closing_; }

private:
    AppState& state_;
    platform::Services services_;
    ui::frmMain& window_;
    bool closing_ = false;
};

} // namespace trindle::app
