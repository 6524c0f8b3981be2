// The click handlers of the seventeen command buttons and the command frame they share.
#include "ui/frmMain.h"

#include "engine/text_engine.h"
#include "platform/program_closing.h"
#include "ui/busy_scope.h"

namespace trindle::ui {

using platform::Answer;

bool frmMain::Holds(Refusal refusal) const {
    switch (refusal) {
    case Refusal::UpperEmpty:
        return text1_->IsEmpty();
    case Refusal::LowerEmpty:
        return text2_->IsEmpty();
    case Refusal::SearchMode:
        return state_.SearchMode;
    case Refusal::Busy:
        return state_.Busy;
    }
    return true;
}

bool frmMain::Refuses(const CommandRow& row) const {
    for (Refusal refusal : row.refusals) {
        if (Holds(refusal))
            return true;
    }
    return false;
}

bool frmMain::OverwriteDeclined() {
    return !text2_->IsEmpty() && messages_.Question(kOverwriteQuestion.toString()) != Answer::Yes;
}

// The clean-up commands: refusals, Busy, the overwrite question, then the recipe on the upper text
// with its own question, and the result stored as the lower text. A failure after the question shows
// the command's own warning; whatever was stored by then stays.
void frmMain::RunCleanup(int button, engine::CleanupCommand command) {
    const CommandRow& row = CommandFor(button);
    if (Refuses(row))
        return;
    BusyScope busy(state_.Busy);
    if (OverwriteDeclined())
        return;
    try {
        const QString upper = text1_->Text();
        const std::optional<QString> result =
            engine::EvaluateRecipe(engine::RecipeFor(command), upper, [this](QStringView question) {
                return messages_.Question(question.toString()) == Answer::Yes;
            });
        if (result)
            text2_->StoreText(*result);
    } catch (const platform::ProgramClosing&) {
        throw;
    } catch (...) {
        messages_.Warning(row.errorMessage.toString());
    }
}

void frmMain::Command1Click() { RunCleanup(1, engine::CleanupCommand::RemoveSpaces); }
void frmMain::Command2Click() { RunCleanup(2, engine::CleanupCommand::RemoveCrLf); }
void frmMain::Command13Click() { RunCleanup(13, engine::CleanupCommand::RemoveCr); }
void frmMain::Command14Click() { RunCleanup(14, engine::CleanupCommand::RemoveLf); }
void frmMain::Command15Click() { RunCleanup(15, engine::CleanupCommand::RemoveBackspaces); }
void frmMain::Command16Click() { RunCleanup(16, engine::CleanupCommand::RemoveTabs); }

// Replace and search: the frame up to the overwrite question, then the search and replace dialog.
void frmMain::RunSearchReplace(int button, SearchReplaceMode mode) {
    if (Refuses(CommandFor(button)))
        return;
    BusyScope busy(state_.Busy);
    if (OverwriteDeclined())
        return;
    emit searchReplaceRequested(mode);
}

void frmMain::Command3Click() { RunSearchReplace(3, SearchReplaceMode::Replace); }
void frmMain::Command4Click() { RunSearchReplace(4, SearchReplaceMode::Search); }

// Character count: every unit of the upper pane except the two of each CR LF pair, which count as
// none. The pane counts it on its own bytes, without reading the text out.
void frmMain::Command5Click() {
    if (Refuses(CommandFor(5)))
        return;
    BusyScope busy(state_.Busy);
    const qint32 n = text1_->CountChars();
    messages_.Information(kCharCountBefore.toString() + QString::number(n) + kCharCountAfter.toString());
}

// Line count: the upper pane's logical lines, as the pane counts them; an empty pane has one.
void frmMain::Command17Click() {
    const CommandRow& row = CommandFor(17);
    if (Refuses(row))
        return;
    BusyScope busy(state_.Busy);
    try {
        const qint32 n = text1_->LineCount();
        messages_.Information(QString::number(n) + kLineCountAfter.toString());
    } catch (const platform::ProgramClosing&) {
        throw;
    } catch (...) {
        messages_.Warning(row.errorMessage.toString());
    }
}

// Reverse: no overwrite question, and an empty upper text stores the empty text.
void frmMain::Command12Click() {
    if (Refuses(CommandFor(12)))
        return;
    BusyScope busy(state_.Busy);
    const std::optional<QString> reversed = engine::ReverseText(text1_->Text());
    if (!reversed)
        messages_.Information(kReverseRefused.toString());
    else
        text2_->StoreText(*reversed);
}

void frmMain::ResetPane(int button, platform::ExactTextEdit* pane) {
    if (Refuses(CommandFor(button)))
        return;
    BusyScope busy(state_.Busy);
    pane->StoreText(QStringView());
}

void frmMain::Command6Click() { ResetPane(6, text1_); }
void frmMain::Command7Click() { ResetPane(7, text2_); }

void frmMain::CopyPane(int button, platform::ExactTextEdit* pane) {
    const CommandRow& row = CommandFor(button);
    if (Refuses(row))
        return;
    BusyScope busy(state_.Busy);
    try {
        clipboard_.Clear();
        clipboard_.SetText(pane->Text());
    } catch (const platform::ProgramClosing&) {
        throw;
    } catch (...) {
        messages_.Warning(row.errorMessage.toString());
    }
}

void frmMain::Command8Click() { CopyPane(8, text1_); }
void frmMain::Command9Click() { CopyPane(9, text2_); }

// Move up: the lower text replaces the upper one (asking first when the upper pane holds text), and
// the lower pane is emptied.
void frmMain::Command10Click() {
    if (Refuses(CommandFor(10)))
        return;
    BusyScope busy(state_.Busy);
    if (!text1_->IsEmpty() && messages_.Question(kMoveUpQuestion.toString()) != Answer::Yes)
        return;
    text1_->StoreText(text2_->Text());
    text2_->StoreText(QStringView());
}

// Quit: neither Busy nor SearchMode stops it. The close request runs the closing sequence; when it
// goes through, the program ends and this handler does not go on.
void frmMain::Command11Click() {
    if (life_)
        life_->AskToClose(CloseCause::Program);
    else
        close();
}

} // namespace trindle::ui
