// The exact text widget's input: keys, input-method commits, the clipboard, the X selection and
// drag and drop. Scintilla's own paste and drop rewrite line breaks and its copy stops at the first
// NUL, so every one of these paths goes through ReplaceSelection or SelText instead.
#include "platform/exact_text_view.h"

#include "platform/exact_text_edit.h"

#include "platform/cached_clipboard.h"
#include "platform/program_closing.h"
#include "platform/utf8_decode.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QContextMenuEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace trindle::platform {
namespace {

// Scintilla commands that would bypass the exact paths (they copy a line to the clipboard through
// a NUL-terminated string) or make a rectangular selection, which the UTF-16 selection cannot
// describe. Their keys do nothing in the panes.
constexpr QsciCommand::Command kUnboundCommands[] = {
    QsciCommand::LineCut,          QsciCommand::LineCopy,           QsciCommand::LineDownRectExtend,
    QsciCommand::LineUpRectExtend, QsciCommand::CharLeftRectExtend, QsciCommand::CharRightRectExtend,
    QsciCommand::HomeRectExtend,   QsciCommand::VCHomeRectExtend,   QsciCommand::LineEndRectExtend,
    QsciCommand::PageUpRectExtend, QsciCommand::PageDownRectExtend,
};

} // namespace

void ExactTextView::SetUpInput() {
    for (const QsciCommand::Command command : kUnboundCommands) {
        if (QsciCommand* bound = standardCommands()->find(command)) {
            bound->setKey(0);
            bound->setAlternateKey(0);
        }
    }
    Sci(SCI_USEPOPUP, SC_POPUP_NEVER);
    Sci(SCI_SETMULTIPLESELECTION, 0);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

// Changes that Scintilla makes itself (typing, deleting, undo by key) are reported once the outermost
// event has been handled, when Scintilla has finished with them and accepts writes again. The change
// handlers then run inside Qt's event dispatch: that is their handler boundary.
bool ExactTextView::event(QEvent* e) {
    ++eventDepth_;
    const bool handled = QsciScintilla::event(e);
    --eventDepth_;
    RunHandler([this] { NotifyIfChanged(); });
    ReportCaretAndSelection();
    return handled;
}

bool ExactTextView::viewportEvent(QEvent* e) {
    ++eventDepth_;
    const bool handled = QsciScintilla::viewportEvent(e);
    --eventDepth_;
    RunHandler([this] { NotifyIfChanged(); });
    ReportCaretAndSelection();
    return handled;
}

// A step that only cut display lines again (after the change before it) changes nothing of the
// text: undo goes on to the change before it, and redo takes it along after that change.
constexpr int kMaxBreakSteps = 64;

void ExactTextView::undo() {
    breaks_.TakeBreaksOnly();
    QsciScintilla::undo();
    for (int steps = 0; steps < kMaxBreakSteps && breaks_.TakeBreaksOnly() && Sci(SCI_CANUNDO) != 0;
         ++steps) {
        QsciScintilla::undo();
    }
    NotifyIfChanged();
}

void ExactTextView::redo() {
    QsciScintilla::redo();
    for (int steps = 0; steps < kMaxBreakSteps && breaks_.RedoIsBreaksOnly() && Sci(SCI_CANREDO) != 0;
         ++steps) {
        QsciScintilla::redo();
    }
    NotifyIfChanged();
}

void ExactTextView::clear() {
    QsciScintilla::clear();
    NotifyIfChanged();
}

void ExactTextView::keyPressEvent(QKeyEvent* e) {
    if (keyDownHandler_) {
        int key = e->key();
        // The handler may process pending events; what they change is reported as they finish.
        const int depth = eventDepth_;
        eventDepth_ = 0;
        keyDownHandler_(key, e->modifiers());
        eventDepth_ = depth;
        if (key == 0) {
            e->accept();
            return;
        }
    }
    if (e->matches(QKeySequence::Paste)) {
        paste();
    } else if (e->matches(QKeySequence::Copy)) {
        copy();
    } else if (e->matches(QKeySequence::Cut)) {
        cut();
    } else if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
               (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier) {
        ReplaceSelection(u"\r\n");
    } else if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::NoModifier) {
        // A tab character over the selection, as in a plain text box (Scintilla would indent lines).
        ReplaceSelection(u"\t");
    } else if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) &&
               (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::ControlModifier) {
        // Tab is text here, so Ctrl+Tab and Ctrl+Shift+Tab move the focus on, as in Qt's own
        // multi-line editors (Scintilla would keep the focus for Tab either way).
        QWidget::focusNextPrevChild(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
    } else if (!e->text().isEmpty() && e->text().front().isHighSurrogate() &&
               (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
        // Scintilla types only text that starts with a printable unit, which a surrogate is not.
        ReplaceSelection(e->text());
    } else if ((e->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) != 0 &&
               !(e->modifiers() & Qt::ControlModifier) && !e->text().isEmpty()) {
        // With Alt or Meta held a key runs a command or does nothing: Scintilla would type an
        // Alt+letter that no access key took as the letter. Its commands go by the key code alone.
        // Ctrl+Alt is left alone, since some keyboards send it for AltGr.
        QKeyEvent command(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                          e->nativeModifiers(), QString(), e->isAutoRepeat(),
                          static_cast<quint16>(e->count()), e->device());
        QsciScintilla::keyPressEvent(&command);
        e->setAccepted(command.isAccepted());
        return;
    } else if (breaks_.Empty() && !breaks_.HistoryHasBreaks()) {
        QsciScintilla::keyPressEvent(e);
        return;
    } else {
        KeyAtBreaks(e);
        return;
    }
    e->accept();
}

// Keys in a text with display breaks: no key deletes or selects a break alone. Backspace at the
// start of a display line deletes the character before the break, Delete at its end the one after
// it; a move left or right that only crossed a break moves on by one more step. Undo and redo go
// through the widget's own, which step over the changes that only cut display lines.
void ExactTextView::KeyAtBreaks(QKeyEvent* e) {
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->matches(QKeySequence::Undo)) {
        undo();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Redo) || (key == Qt::Key_Y && mods == Qt::ControlModifier)) {
        redo();
        e->accept();
        return;
    }
    const long caret = Sci(SCI_GETCURRENTPOS);
    const long anchor = Sci(SCI_GETANCHOR);
    if (caret == anchor && !isReadOnly()) {
        if (key == Qt::Key_Backspace && breaks_.IsBreak(caret - 1)) {
            Sci(SCI_SETEMPTYSELECTION, static_cast<std::uintptr_t>(caret - 1));
        } else if (key == Qt::Key_Delete && breaks_.IsBreak(caret)) {
            Sci(SCI_SETEMPTYSELECTION, static_cast<std::uintptr_t>(caret + 1));
        }
    }
    QsciScintilla::keyPressEvent(e);
    if (key != Qt::Key_Left && key != Qt::Key_Right) {
        return;
    }
    for (int again = 0; again < 2; ++again) {
        const long movedCaret = Sci(SCI_GETCURRENTPOS);
        const long movedAnchor = Sci(SCI_GETANCHOR);
        if ((movedCaret == caret && movedAnchor == anchor) ||
            breaks_.TextPosOf(movedCaret) != breaks_.TextPosOf(caret) ||
            breaks_.TextPosOf(movedAnchor) != breaks_.TextPosOf(anchor)) {
            return;
        }
        QsciScintilla::keyPressEvent(e);
    }
}

// Scintilla shows a composition tentatively and then inserts the commit one character at a time;
// the composition is handed to Scintilla, the commit is inserted here in one piece.
void ExactTextView::inputMethodEvent(QInputMethodEvent* e) {
    if (e->commitString().isEmpty() || isReadOnly()) {
        QsciScintilla::inputMethodEvent(e);
        return;
    }
    // Removes the tentative composition text, if any.
    QInputMethodEvent endComposition;
    QsciScintilla::inputMethodEvent(&endComposition);
    if (e->replacementLength() > 0) {
        const qint32 caret = SelStart();
        SetSelection(caret + e->replacementStart(), e->replacementLength());
    }
    ReplaceSelection(e->commitString());
    if (!e->preeditString().isEmpty()) {
        QInputMethodEvent composition(e->preeditString(), e->attributes());
        QsciScintilla::inputMethodEvent(&composition);
    }
    e->accept();
}

void ExactTextView::copy() {
    if (Sci(SCI_GETSELECTIONEMPTY) != 0) {
        return;
    }
    auto* mime = new QMimeData;
    mime->setText(SelText());
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

void ExactTextView::cut() {
    if (Sci(SCI_GETSELECTIONEMPTY) != 0 || isReadOnly()) {
        return;
    }
    copy();
    ReplaceSelection(u"");
}

namespace {

// Another program's clipboard is a round trip to that program at every look, and one that does not
// answer costs Qt's clipboard timeout each time: the pastes read through the process's cache, which
// keeps the last answer until the clipboard changes hands. A clipboard that cannot be read pastes
// nothing.
QString CachedText(QClipboard::Mode mode) {
    try {
        return CachedClipboard::System(mode).Text();
    } catch (...) {
        return {};
    }
}

} // namespace

void ExactTextView::paste() {
    if (isReadOnly()) {
        return;
    }
    const QString text = CachedText(QClipboard::Clipboard);
    if (!text.isEmpty()) {
        ReplaceSelection(text);
    }
}

void ExactTextView::InsertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !MimeHasText(*source)) {
        return;
    }
    ReplaceSelection(MimeText(*source));
}

const QMimeData* ExactTextEdit::SelectionMimeData() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || !clipboard->supportsSelection()) {
        return nullptr;
    }
    const QString text = CachedText(QClipboard::Selection);
    if (text.isEmpty()) {
        return nullptr;
    }
    // Handed to the middle click, which inserts it at once; one holder serves every widget.
    static auto* holder = new QMimeData;
    holder->setText(text);
    return holder;
}

QMimeData* ExactTextView::toMimeData(const QByteArray&, bool) const {
    auto* mime = new QMimeData;
    mime->setText(SelText());
    return mime;
}

// A drag is welcome when it carries text under either target, so that its drop arrives.
bool ExactTextView::canInsertFromMimeData(const QMimeData* source) const {
    return QsciScintilla::canInsertFromMimeData(source) || (source != nullptr && MimeHasText(*source));
}

void ExactTextView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::MiddleButton) {
        // The X selection goes in where the click is, exactly.
        setFocus(Qt::MouseFocusReason);
        if (const QMimeData* selection = owner_.SelectionMimeData();
            selection != nullptr && MimeHasText(*selection)) {
            const QPoint at = e->position().toPoint();
            const long pos = Sci(SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(at.x()), at.y());
            Sci(SCI_SETEMPTYSELECTION, static_cast<std::uintptr_t>(pos));
            InsertFromMimeData(selection);
        }
        e->accept();
        return;
    }
    if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier)) {
        // Scintilla starts a rectangular selection on Ctrl+click under X11; a plain click here.
        QMouseEvent plain(e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(),
                          e->buttons(), e->modifiers() & ~Qt::ControlModifier, e->pointingDevice());
        QsciScintilla::mousePressEvent(&plain);
        return;
    }
    QsciScintilla::mousePressEvent(e);
}

void ExactTextView::mouseReleaseEvent(QMouseEvent* e) {
    QsciScintilla::mouseReleaseEvent(e);
    emit mouseUp(e->button(), e->globalPosition().toPoint());
}

void ExactTextView::contextMenuEvent(QContextMenuEvent* e) {
    // The panes' own menu opens on the right button's release (mouseUp); Scintilla's stays closed.
    e->accept();
}

void ExactTextView::dropEvent(QDropEvent* e) {
    const QMimeData* mime = e->mimeData();
    if (mime == nullptr || mime->hasUrls() || !MimeHasText(*mime) || isReadOnly()) {
        QsciScintilla::dropEvent(e);
        return;
    }
    DropText(e);
}

// A drop inserts the text unchanged where it lands and selects it; a move within the widget also
// removes the dragged selection, in the same undo step.
void ExactTextView::DropText(QDropEvent* e) {
    QDragLeaveEvent leave;
    QsciScintilla::dragLeaveEvent(&leave); // takes the drop caret away
    const QPoint at = e->position().toPoint();
    long pos = Sci(SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(at.x()), at.y());
    std::vector<std::int64_t> breaks;
    const QByteArray utf8 = DisplayBreaks::Shown(MimeText(*e->mimeData()).toUtf8(), breaks);
    const bool moveWithin =
        (e->source() == this || e->source() == viewport()) && e->dropAction() == Qt::MoveAction;
    Sci(SCI_BEGINUNDOACTION);
    if (moveWithin) {
        const long from = Sci(SCI_GETSELECTIONSTART);
        const long to = Sci(SCI_GETSELECTIONEND);
        if (pos >= from && pos <= to) {
            Sci(SCI_ENDUNDOACTION);
            e->acceptProposedAction();
            return; // dropped onto itself
        }
        if (pos > to) {
            ReplaceBytes(pos, pos, utf8, breaks);
            ReplaceBytes(from, to, QByteArray());
            pos -= to - from;
        } else {
            ReplaceBytes(from, to, QByteArray());
            ReplaceBytes(pos, pos, utf8, breaks);
        }
    } else {
        ReplaceBytes(pos, pos, utf8, breaks);
    }
    Sci(SCI_ENDUNDOACTION);
    Sci(SCI_SETSEL, static_cast<std::uintptr_t>(pos), pos + utf8.size());
    e->acceptProposedAction();
    NotifyIfChanged();
}

} // namespace trindle::platform
