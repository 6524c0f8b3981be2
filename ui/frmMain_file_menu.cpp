// The File menu: open a text file into the upper pane, save either pane. The dialog and file work
// is files::FileCommands; the window keeps the Busy guard and SaveTarget.
#include "ui/frmMain.h"

#include "files/file_commands.h"
#include "platform/closing_guards.h"
#include "platform/program_closing.h"
#include "ui/busy_scope.h"

#include <QAction>
#include <QCoreApplication>

namespace trindle::ui {

void frmMain::BuildFileCommands() {
    files::FileCommands::Window window{
        .upperText = [this] { return text1_->Text(); },
        .lowerText = [this] { return text2_->Text(); },
        .upperIsEmpty = [this] { return text1_->IsEmpty(); },
        .lowerIsEmpty = [this] { return text2_->IsEmpty(); },
        .storeUpperText = [this](const QString& text) { text1_->StoreText(text); },
        .enableTextCommands = [this] { EnableTextCommands(); },
        .disableTextCommands = [this] { DisableTextCommands(); },
        // Pending events may hold the close of the program: the command stops there.
        .processEvents =
            [this] {
                QCoreApplication::processEvents();
                platform::StopIfClosing(processEnd_);
            },
        .showWarning = [this](const QString& message) { messages_.Warning(message); },
        .showInformation = [this](const QString& message) { messages_.Information(message); },
        .waitCursor = &waitCursor_,
        .storeUpperUtf8 = [this](platform::ValidUtf8 text) { text1_->StoreUtf8(std::move(text)); },
    };
    fileCommands_ = std::make_unique<files::FileCommands>(fileDialogs_, codePage_, std::move(window));
    // Each handler ends at its own boundary: a close of the program that ended one of its waits
    // ends the handler there.
    connect(MenuItem(u"mnuOpen"), &QAction::triggered, this,
            [this] { platform::RunHandler([this] { mnuOpenClick(); }); });
    connect(MenuItem(u"mnu1Name"), &QAction::triggered, this,
            [this] { platform::RunHandler([this] { mnu1NameClick(); }); });
    connect(MenuItem(u"mnu2Name"), &QAction::triggered, this,
            [this] { platform::RunHandler([this] { mnu2NameClick(); }); });
}

void frmMain::mnuOpenClick() {
    if (state_.Busy)
        return;
    BusyScope busy(state_.Busy);
    fileCommands_->OpenCommand();
}

void frmMain::SaveCommand(quint8 target) {
    if (state_.Busy)
        return;
    BusyScope busy(state_.Busy);
    state_.SaveTarget = target;
    fileCommands_->SaveCommand(state_.SaveTarget);
}

void frmMain::mnu1NameClick() { SaveCommand(1); }
void frmMain::mnu2NameClick() { SaveCommand(2); }

} // namespace trindle::ui
