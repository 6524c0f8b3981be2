#include "ui/pane_edit_menu.h"

#include "platform/program_closing.h"
#include "ui/busy_scope.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace trindle::ui {

namespace {

// A pane's text cut at its selection: head + piece + tail is the whole text.
struct Pieces {
    qint32 start = 0;
    QStringView head;
    QStringView piece;
    QStringView tail;
};

Pieces Split(const QString& text, qint32 selStart, qint32 selLength) {
    // The pane keeps its selection inside its text; the clamps only make sure that a pane that
    // does not can never make the cut read outside the text.
    const qint32 length = qint32(text.size());
    const qint32 start = std::clamp(selStart, 0, length);
    const qint32 count = std::clamp(selLength, 0, length - start);
    const QStringView whole(text);
    return {start, whole.first(start), whole.sliced(start, count), whole.sliced(start + count)};
}

QString Join(std::initializer_list<QStringView> parts) {
    qsizetype size = 0;
    for (QStringView part : parts)
        size += part.size();
    QString joined;
    joined.reserve(size);
    for (QStringView part : parts)
        joined.append(part);
    return joined;
}

// The shift state that the key guard looks at: Shift, Ctrl and Alt. Other modifiers (a keypad key,
// the Meta key) are no part of it.
constexpr Qt::KeyboardModifiers kShiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

} // namespace

PaneEditMenu::PaneEditMenu(app::AppState& state, platform::MessageBoxes& messages,
                           platform::Clipboard& clipboard, platform::ExactTextEdit& upper,
                           platform::ExactTextEdit& lower, QMenu& menu, QObject* parent)
    : QObject(parent), state_(state), messages_(messages), clipboard_(clipboard), upper_(upper),
      lower_(lower), menu_(menu), shower_([](QMenu& shown, QPoint globalPos) { shown.exec(globalPos); }) {
    for (std::size_t i = 0; i < std::size(kEditCommands); ++i) {
        const EditCommandRow& row = kEditCommands[i];
        for (QAction* action : menu_.actions()) {
            if (action->objectName() == row.item)
                items_[i] = action;
        }
        Q_ASSERT_X(items_[i], "PaneEditMenu", "the context menu lacks an item");
        if (!items_[i])
            continue;
        const EditCommand command = row.command;
        // The commands trap their own failures; the boundary keeps a failing warning box from
        // leaving the handler.
        connect(items_[i], &QAction::triggered, this,
                [this, command] { platform::RunHandler([this, command] { Run(command); }); });
    }

    const std::pair<platform::ExactTextEdit*, quint8> panes[] = {{&upper_, kUpperPane},
                                                                 {&lower_, kLowerPane}};
    for (const auto& [pane, number] : panes) {
        connect(pane, &platform::ExactTextEdit::mouseUp, this,
                [this, number = number](Qt::MouseButton button, QPoint globalPos) {
                    platform::RunHandler([&] { MouseUp(number, button, globalPos); });
                });
        // The menu key opens the menu as the right button does, below the caret.
        connect(pane, &platform::ExactTextEdit::menuKeyPressed, this,
                [this, number = number](QPoint globalPos) {
                    platform::RunHandler([&] { MouseUp(number, Qt::RightButton, globalPos); });
                });
        pane->SetKeyDownHandler([this](int& key, Qt::KeyboardModifiers modifiers) {
            platform::RunHandler([&] { KeyDown(key, modifiers); });
        });
    }
}

void PaneEditMenu::SetMenuShower(MenuShower shower) { shower_ = std::move(shower); }

void PaneEditMenu::SetAfterWait(std::function<void()> check) { afterWait_ = std::move(check); }

void PaneEditMenu::AfterWait() const {
    if (afterWait_)
        afterWait_();
}

QAction* PaneEditMenu::Item(EditCommand command) const {
    for (std::size_t i = 0; i < std::size(kEditCommands); ++i) {
        if (kEditCommands[i].command == command)
            return items_[i];
    }
    return nullptr;
}

platform::ExactTextEdit& PaneEditMenu::PaneOf(quint8 pane) const {
    return pane == kUpperPane ? upper_ : lower_;
}

QString PaneEditMenu::ReadClipboardOrNothing() {
    // A clipboard that cannot be read counts as one without text: the paste item stays disabled
    // and Ctrl+V is swallowed, since the pane's own paste could not read it either.
    try {
        return clipboard_.Text();
    } catch (const platform::ProgramClosing&) {
        throw;
    } catch (...) {
        return {};
    }
}

// A button released over a pane: any button makes it the pane the menu works on and refreshes the
// clipboard text; the right button then opens the context menu, whose chosen command runs before
// the menu call returns. Busy and search mode are the commands' business, not the menu's.
void PaneEditMenu::MouseUp(quint8 pane, Qt::MouseButton button, QPoint globalPos) {
    state_.ActivePane = pane;
    state_.ClipText = ReadClipboardOrNothing();
    if (button != Qt::RightButton)
        return;
    EnableItems(PaneOf(pane));
    shower_(menu_, globalPos);
    AfterWait();
}

void PaneEditMenu::EnableItems(const platform::ExactTextEdit& pane) {
    const qint32 selected = pane.SelLength();
    const qint32 length = pane.TextLength();
    const bool hasSelection = selected >= 1;
    Item(EditCommand::Cut)->setEnabled(hasSelection);
    Item(EditCommand::Copy)->setEnabled(hasSelection);
    Item(EditCommand::Paste)->setEnabled(!state_.ClipText.isEmpty());
    Item(EditCommand::Delete)->setEnabled(hasSelection);
    Item(EditCommand::SelectAll)->setEnabled(length > 0 && selected != length);
}

// Ctrl+V, and only Ctrl alone with V, is swallowed while the clipboard holds no text. Pending events
// run first, for every key pressed with Ctrl alone, so that whatever changed the clipboard meanwhile
// has been seen.
void PaneEditMenu::KeyDown(int& key, Qt::KeyboardModifiers modifiers) {
    if ((modifiers & kShiftState) != Qt::ControlModifier)
        return;
    QCoreApplication::processEvents();
    AfterWait();
    if (key != kPasteKey)
        return;
    state_.ClipText = ReadClipboardOrNothing();
    if (state_.ClipText.isEmpty())
        key = 0;
}

// The frame of the five commands: a silent refusal while any command runs, Busy held for the
// command's whole run (the change handlers its store raises included), and the command's own
// warning on a failure, with nothing undone.
void PaneEditMenu::Run(EditCommand command) {
    if (state_.Busy)
        return;
    BusyScope busy(state_.Busy);
    try {
        platform::ExactTextEdit& pane = PaneOf(state_.ActivePane);
        switch (command) {
        case EditCommand::Cut:
            Cut(pane);
            break;
        case EditCommand::Copy:
            Copy(pane);
            break;
        case EditCommand::Paste:
            Paste(pane);
            break;
        case EditCommand::Delete:
            Delete(pane);
            break;
        case EditCommand::SelectAll:
            SelectAll(pane);
            break;
        }
    } catch (const platform::ProgramClosing&) {
        throw;
    } catch (...) {
        messages_.Warning(EditCommandFor(command).errorMessage.toString());
    }
}

// A caret and no selection. The store before it may have left a shorter text than the one the
// position was computed on (the search lock puts its own text back): the caret then goes to the end.
void PaneEditMenu::PlaceCaret(platform::ExactTextEdit& pane, qint64 position) {
    pane.SetSelection(qint32(std::min<qint64>(position, pane.TextLength())), 0);
}

void PaneEditMenu::Cut(platform::ExactTextEdit& pane) {
    const QString text = pane.Text();
    const Pieces pieces = Split(text, pane.SelStart(), pane.SelLength());
    clipboard_.Clear();
    clipboard_.SetText(pieces.piece.toString());
    pane.StoreText(Join({pieces.head, pieces.tail}));
    PlaceCaret(pane, pieces.start);
}

void PaneEditMenu::Copy(platform::ExactTextEdit& pane) {
    const QString text = pane.Text();
    const Pieces pieces = Split(text, pane.SelStart(), pane.SelLength());
    clipboard_.Clear();
    clipboard_.SetText(pieces.piece.toString());
    PlaceCaret(pane, pieces.start + pieces.piece.size());
}

// Reads the clipboard afresh: it may have changed since the menu opened. When it no longer holds
// text there is nothing to paste, and the selection is left alone rather than deleted.
void PaneEditMenu::Paste(platform::ExactTextEdit& pane) {
    state_.ClipText = clipboard_.Text();
    const QString inserted = state_.ClipText;
    if (inserted.isEmpty())
        return;
    const QString text = pane.Text();
    const Pieces pieces = Split(text, pane.SelStart(), pane.SelLength());
    pane.StoreText(Join({pieces.head, inserted, pieces.tail}));
    PlaceCaret(pane, qint64(pieces.start) + inserted.size());
}

void PaneEditMenu::Delete(platform::ExactTextEdit& pane) {
    const QString text = pane.Text();
    const Pieces pieces = Split(text, pane.SelStart(), pane.SelLength());
    pane.StoreText(Join({pieces.head, pieces.tail}));
    PlaceCaret(pane, pieces.start);
}

void PaneEditMenu::SelectAll(platform::ExactTextEdit& pane) { pane.SetSelection(0, pane.TextLength()); }

} // namespace trindle::ui
