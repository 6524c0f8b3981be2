// The click handlers of the seventeen command buttons and the command frame they share.
#include "ui/frmMain.h"

#include "engine/removal_utf8.h"
#include "engine/reverse_utf8.h"
#include "engine/text_engine.h"
#include "platform/program_closing.h"
#include "ui/busy_scope.h"
#include "ui/bytes_or_text.h"
#include "ui/store_result.h"

#include <optional>

namespace trindle::ui {

using platform::Answer;
using platform::WaitCursorLift;
using platform::WaitCursorScope;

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

// The result goes into the lower pane as UTF-8, the pane's own form (store_result.h).
void frmMain::StoreResult(QString result) { ui::StoreResult(*text2_, std::move(result)); }

bool frmMain::OverwriteDeclined() {
    return !text2_->IsEmpty() && messages_.Question(kOverwriteQuestion.toString()) != Answer::Yes;
}

// The upper pane's bytes are read where the pane keeps them and the result's bytes go into the lower
// pane as they are: no read-out to UTF-16, no conversion of the result, one new buffer for it. The
// recipe's question is a modal box, so the upper pane cannot change while it waits.
bool frmMain::RunCleanupOnUtf8(const engine::RemovalRecipe& recipe, const platform::PaneUtf8& upper,
                               const std::function<bool(QStringView question)>& confirm) {
    engine::Utf8RecipeOutcome outcome =
        engine::EvaluateRecipeUtf8(recipe, {upper.Bytes(), upper.Size(), upper.Breaks()}, confirm);
    if (!outcome.done)
        return false;
    if (outcome.result)
        text2_->StoreUtf8(upper.Less(std::move(outcome.result->bytes), outcome.result->removedUnits));
    return true;
}

// The clean-up commands: refusals, Busy, the overwrite question, then the recipe on the upper text
// with its own question, and the result stored as the lower text. A failure after the question shows
// the command's own warning; whatever was stored by then stays. The wait cursor shows from the
// overwrite question to the store, and gives way to the recipe's question while it waits; it is gone
// before the warning shows.
void frmMain::RunCleanup(int button, engine::CleanupCommand command) {
    const CommandRow& row = CommandFor(button);
    if (Refuses(row))
        return;
    BusyScope busy(state_.Busy);
    if (OverwriteDeclined())
        return;
    try {
        const WaitCursorScope wait(waitCursor_);
        const engine::RemovalRecipe& recipe = engine::RecipeFor(command);
        const auto confirm = [this](QStringView question) {
            const WaitCursorLift lift(waitCursor_);
            return messages_.Question(question.toString()) == Answer::Yes;
        };
        BytesOrText(
            *text1_,
            [&](const platform::PaneUtf8& upper) { return RunCleanupOnUtf8(recipe, upper, confirm); },
            [&] {
                // The upper text read out goes before the result is stored: the store is the step
                // that needs the most memory, and a large text's read-out is as large as the result.
                std::optional<QString> result = engine::EvaluateRecipe(recipe, text1_->Text(), confirm);
                if (result)
                    StoreResult(std::move(*result));
            });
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

// Character count: the code units left once every CR LF pair is removed, so a CR LF pair counts as
// no character and a lone CR or LF as one. The pane counts it on its own bytes, without reading the
// text out.
void frmMain::Command5Click() {
    if (Refuses(CommandFor(5)))
        return;
    BusyScope busy(state_.Busy);
    const qint32 n = [this] {
        const WaitCursorScope wait(waitCursor_);
        return text1_->CountChars();
    }();
    messages_.Information(kCharCountBefore.toString() + QString::number(n) + kCharCountAfter.toString());
}

// Line count: the upper pane's logical lines, as the pane counts them; an empty pane has one.
void frmMain::Command17Click() {
    const CommandRow& row = CommandFor(17);
    if (Refuses(row))
        return;
    BusyScope busy(state_.Busy);
    try {
        const qint32 n = [this] {
            const WaitCursorScope wait(waitCursor_);
            return text1_->LineCount();
        }();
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
    std::optional<WaitCursorScope> wait(std::in_place, waitCursor_);
    const auto refused = [&] {
        wait.reset();
        messages_.Information(kReverseRefused.toString());
    };
    // On the upper pane's own bytes where the mirror by character is exact there, as the removals.
    BytesOrText(
        *text1_,
        [&](const platform::PaneUtf8& upper) {
            // Mirrored whole: a pane whose long lines are cut into rows gives its bytes without the
            // breaks.
            platform::PaneUtf8::Whole whole = upper.Joined();
            engine::Utf8ReverseOutcome outcome =
                engine::ReverseUtf8({whole.bytes.data(), static_cast<std::int64_t>(whole.bytes.size()), {}});
            // Freed before the store, which makes a buffer of the result's size.
            whole = {};
            if (!outcome.done)
                return false;
            if (!outcome.result)
                refused();
            else
                text2_->StoreUtf8(upper.Less(std::move(*outcome.result), 0));
            return true;
        },
        [&] {
            std::optional<QString> reversed = engine::ReverseText(text1_->Text());
            if (!reversed)
                refused();
            else
                StoreResult(std::move(*reversed));
        });
}

void frmMain::ResetPane(int button, platform::ExactTextEdit* pane) {
    if (Refuses(CommandFor(button)))
        return;
    BusyScope busy(state_.Busy);
    const WaitCursorScope wait(waitCursor_);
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
        const WaitCursorScope wait(waitCursor_);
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
    const WaitCursorScope wait(waitCursor_);
    text1_->StoreText(text2_->Text());
    text2_->StoreText(QStringView());
}

// Quit: neither Busy nor SearchMode stops it. The close request runs the closing sequence; when it
// goes through, the program ends and this handler does not go on.
void frmMain::Command11Click() {
    if (life_)
        life_->AskToClose(CloseCause::Program);
}

} // namespace trindle::ui
