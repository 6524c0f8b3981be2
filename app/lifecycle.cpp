#include "app/lifecycle.h"

#include "platform/program_closing.h"
#include "ui/frmMain.h"
#include "ui/frmOshirase.h"

#include <QAbstractEventDispatcher>

namespace trindle::app {

namespace {

// The counter at which the announcement no longer opens at start-up.
constexpr quint8 kAnnouncementEnds = 4;

} // namespace

quint8 CounterAtClose(const AppState& state) {
    return state.DontShowAgain ? kAnnouncementEnds : state.VisitCount;
}

Lifecycle::Lifecycle(AppState& state, platform::Services services, ui::frmMain& window)
    : state_(state), services_(services), window_(window),
      module_(state, services.messages, services.executableDirectory, *this) {
    window_.SetLife(this);
    // Close requests from outside: a close signal (a task manager's SIGTERM, the terminal's SIGHUP
    // or SIGINT), and the end of the user's log-on.
    QObject::connect(&services_.termination, &platform::TerminationSignal::received, &window_,
                     [this] { platform::RunHandler([this] { AskToClose(ui::CloseCause::TaskManager); }); });
    QObject::connect(&services_.sessionEnd, &platform::SessionEnd::ending, &window_,
                     [this] { platform::RunHandler([this] { AskToClose(ui::CloseCause::SessionEnd); }); });
}

Lifecycle::~Lifecycle() {
    QObject::disconnect(counterCopyUpdates_);
    if (counterCopy_)
        counterCopy_->Clear();
    window_.SetLife(nullptr);
    delete announcement_.data();
}

ui::frmOshirase* Lifecycle::Announcement() const { return announcement_.data(); }

bool Lifecycle::Start() {
    try {
        window_.RunLoadHandler();
    } catch (const platform::ProgramClosing&) {
        return false;
    }
    if (services_.processEnd.Ending())
        return false;
    if (!announcement_)
        window_.show();
    return true;
}

void Lifecycle::Load() {
    // A refused second instance has neither AppDir nor a counter, and writes no data file.
    if (services_.instanceLock.AnotherInstanceRunning()) {
        services_.beeper.Beep();
        services_.messages.Warning(kAlreadyRunningMessage.toString());
        AskToClose(ui::CloseCause::Program);
        return;
    }
    module_.CheckAppDir();
    module_.LoadCounterFile();
    if (state_.VisitCount < kAnnouncementEnds)
        OpenAnnouncement();
}

bool Lifecycle::QueryUnload(ui::CloseCause cause) {
    struct Querying {
        bool& flag;
        explicit Querying(bool& f) : flag(f) { flag = true; }
        ~Querying() { flag = false; }
    } querying(querying_);
    bool cancel = false;
    if (cause != ui::CloseCause::SessionEnd && state_.ExitAnnounce == 1) {
        state_.ExitAnnounce = 2;
        OpenAnnouncement();
        cancel = true;
    }
    state_.VisitCount = CounterAtClose(state_);
    // Before CheckAppDir accepted AppDir there is no place for the data file: a write would land in
    // the current directory, or overwrite the stored counter of a run that was refused its path.
    if (module_.AppDirAccepted())
        module_.SaveCounterFile();
    return cancel;
}

void Lifecycle::Unload() {
    unloading_ = true;
    if (announcement_)
        announcement_->close();
    window_.CloseSearchDialog();
    services_.processEnd.End();
}

void Lifecycle::AskToClose(ui::CloseCause cause) {
    // A request while the closing sequence waits on its message box (a second close signal, the end
    // of the log-on) ends the closing at once: the counter has been written as far as it could be,
    // and the window's own close, already under way, would take no second request. Once the close
    // has gone through, a further request has no effect of its own.
    if (querying_ && !unloading_)
        Unload();
    else if (!unloading_)
        window_.CloseFor(cause);
    if (services_.processEnd.Ending())
        throw platform::ProgramClosing{};
}

void Lifecycle::KeepCounterCopy(CounterCopy& copy) {
    QObject::disconnect(counterCopyUpdates_);
    counterCopy_ = &copy;
    UpdateCounterCopy();
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        counterCopyUpdates_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &window_,
                                               [this] { UpdateCounterCopy(); });
}

void Lifecycle::UpdateCounterCopy() const {
    // Before CheckAppDir accepted AppDir the closing writes nothing, and neither does the copy.
    if (module_.AppDirAccepted())
        counterCopy_->Update(module_.DataFile(), CounterAtClose(state_));
    else
        counterCopy_->Clear();
}

void Lifecycle::OpenAnnouncement() {
    if (announcement_)
        return;
    // A window of its own, not a child of the main window, which it hides.
    auto* dialog = new ui::frmOshirase(state_, services_, *this);
    // A closed dialog only waits for its deletion: it no longer counts as open.
    QObject::connect(dialog, &ui::frmOshirase::unloaded, &window_, [this] { announcement_.clear(); });
    announcement_ = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void Lifecycle::HideMainWindow() { window_.hide(); }

void Lifecycle::ShowMainWindow() {
    if (unloading_)
        return; // the process is ending: the main window stays closed
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void Lifecycle::AskMainWindowToClose() { AskToClose(ui::CloseCause::Program); }

} // namespace trindle::app
