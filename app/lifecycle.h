// The program's life in one place: the start-up steps of the main window's load handler, the
// closing sequence of its query-unload and unload handlers, the one way for any routine to ask for
// the main window to close, and the announcement dialog's openings. SIGTERM and the end of the
// log-on arrive here as close requests of the main window.
#pragma once

#include "app/app_state.h"
#include "app/counter_copy.h"
#include "app/mdlMain.h"
#include "platform/services.h"
#include "ui/announcement_host.h"
#include "ui/main_window_life.h"

#include <QMetaObject>
#include <QPointer>

namespace trindle::ui {
class frmMain;
class frmOshirase;
} // namespace trindle::ui

namespace trindle::app {

// The counter that a close request writes into the data file: VisitCount, or the one at which the
// announcement no longer opens when its do-not-show-again box is ticked.
quint8 CounterAtClose(const AppState& state);

class Lifecycle : public ui::MainWindowLife, private ui::AnnouncementHost {
public:
    Lifecycle(AppState& state, platform::Services services, ui::frmMain& window);
    ~Lifecycle() override;
    Lifecycle(const Lifecycle&) = delete;
    Lifecycle& operator=(const Lifecycle&) = delete;

    // Runs the main window's load handler, then shows the window unless the announcement keeps it
    // hidden. False when the start ended in a close (a refusal): the process then ends without
    // entering the event loop.
    bool Start();

    // The start-up steps: the single-instance check, CheckAppDir, LoadCounterFile, the announcement.
    void Load() override;
    // The exit showing of the announcement (cancelling the first close), DontShowAgain, the counter.
    bool QueryUnload(ui::CloseCause cause) override;
    // The announcement, then the search dialog, closed; the process ends.
    void Unload() override;
    void AskToClose(ui::CloseCause cause) override;

    // Keeps `copy` holding what a close request would write, from now until this object ends: it is
    // updated each time the user-interface thread's event loop is about to wait, when every handler
    // has run to its end or waits in a loop of its own.
    void KeepCounterCopy(CounterCopy& copy);

    // The announcement while it is open; nullptr otherwise.
    ui::frmOshirase* Announcement() const;
    const mdlMain& Module() const { return module_; }

private:
    void OpenAnnouncement();
    void HideMainWindow() override;
    void ShowMainWindow() override;
    void AskMainWindowToClose() override;
    void UpdateCounterCopy() const;

    AppState& state_;
    platform::Services services_;
    ui::frmMain& window_;
    mdlMain module_;
    QPointer<ui::frmOshirase> announcement_;
    CounterCopy* counterCopy_ = nullptr;
    QMetaObject::Connection counterCopyUpdates_;
    bool unloading_ = false; // the close went through; the unload handler runs
    bool querying_ = false;  // the query-unload handler runs (and may wait on its message box)
};

} // namespace trindle::app
