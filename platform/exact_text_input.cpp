// The exact text widget's input, as the view hands it over.
#include "platform/exact_text_input.h"

#include "platform/exact_text_view.h"

#include "platform/cached_clipboard.h"
#include "platform/utf8_decode.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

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

void ExactInput::SetUp() {
    for (const QsciCommand::Command command : kUnboundCommands) {
        if (QsciCommand* bound = view_.standardCommands()->find(command)) {
            bound->setKey(0);
            bound->setAlternateKey(0);
        }
    }
    view_.Sci(QsciScintillaBase::SCI_USEPOPUP, QsciScintillaBase::SC_POPUP_NEVER);
    view_.Sci(QsciScintillaBase::SCI_SETMULTIPLESELECTION, 0);
    view_.setContextMenuPolicy(Qt::DefaultContextMenu);
}

// --- keys ---------------------------------------------------------------------------------

void ExactInput::KeyPress(QKeyEvent* e) {
    if (!PassedKeyDownHandler(e)) {
        return;
    }
    if (TypedExactly(e)) {
        e->accept();
    } else if ((e->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) != 0 &&
               !(e->modifiers() & Qt::ControlModifier) && !e->text().isEmpty()) {
        KeyAsCommand(e);
    } else if (view_.document_.Breaks().Empty() && !view_.document_.Breaks().HistoryHasBreaks()) {
        view_.QsciScintilla::keyPressEvent(e);
    } else {
        KeyAtBreaks(e);
    }
}

bool ExactInput::PassedKeyDownHandler(QKeyEvent* e) {
    if (!keyDownHandler_) {
        return true;
    }
    int key = e->key();
    // The handler may process pending events; what they change is reported as they finish.
    const int depth = view_.eventDepth_;
    view_.eventDepth_ = 0;
    keyDownHandler_(key, e->modifiers());
    view_.eventDepth_ = depth;
    if (key == 0) {
        e->accept();
        return false;
    }
    return true;
}

bool ExactInput::TypedExactly(QKeyEvent* e) {
    if (e->matches(QKeySequence::Paste)) {
        Paste();
    } else if (e->matches(QKeySequence::Copy)) {
        Copy();
    } else if (e->matches(QKeySequence::Cut)) {
        Cut();
    } else if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
               (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier) {
        view_.ReplaceSelection(u"\r\n");
    } else if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::NoModifier) {
        // A tab character over the selection, as in a plain text box (Scintilla would indent lines).
        view_.ReplaceSelection(u"\t");
    } else if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) &&
               (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::ControlModifier) {
        // Tab is text here, so Ctrl+Tab and Ctrl+Shift+Tab move the focus on, as in Qt's own
        // multi-line editors (Scintilla would keep the focus for Tab either way).
        view_.QWidget::focusNextPrevChild(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
    } else if (!e->text().isEmpty() && e->text().front().isHighSurrogate() &&
               (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
        // Scintilla types only text that starts with a printable unit, which a surrogate is not.
        view_.ReplaceSelection(e->text());
    } else {
        return false;
    }
    return true;
}

// With Alt or Meta held a key runs a command or does nothing: Scintilla would type an Alt+letter
// that no access key took as the letter. Its commands go by the key code alone. Ctrl+Alt is left
// alone, since some keyboards send it for AltGr.
void ExactInput::KeyAsCommand(QKeyEvent* e) {
    QKeyEvent command(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                      e->nativeModifiers(), QString(), e->isAutoRepeat(), static_cast<quint16>(e->count()),
                      e->device());
    view_.QsciScintilla::keyPressEvent(&command);
    e->setAccepted(command.isAccepted());
}

// Keys in a text with display breaks: no key deletes or selects a break alone. Backspace at the
// start of a display line deletes the character before the break, Delete at its end the one after
// it; a move left or right that only crossed a break moves on by one more step. Undo and redo go
// through the widget's own, which step over the changes that only cut display lines.
void ExactInput::KeyAtBreaks(QKeyEvent* e) {
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->matches(QKeySequence::Undo)) {
        view_.undo();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Redo) || (key == Qt::Key_Y && mods == Qt::ControlModifier)) {
        view_.redo();
        e->accept();
        return;
    }
    const DisplayBreaks& breaks = view_.document_.Breaks();
    const long caret = view_.Sci(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long anchor = view_.Sci(QsciScintillaBase::SCI_GETANCHOR);
    if (caret == anchor && !view_.isReadOnly()) {
        if (key == Qt::Key_Backspace && breaks.IsBreak(caret - 1)) {
            view_.Sci(QsciScintillaBase::SCI_SETEMPTYSELECTION, static_cast<std::uintptr_t>(caret - 1));
        } else if (key == Qt::Key_Delete && breaks.IsBreak(caret)) {
            view_.Sci(QsciScintillaBase::SCI_SETEMPTYSELECTION, static_cast<std::uintptr_t>(caret + 1));
        }
    }
    view_.QsciScintilla::keyPressEvent(e);
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        MoveOverBreaks(e, caret, anchor);
    }
}

// A move that left caret and anchor at the same text positions only crossed a break: the key goes
// again, twice at the most.
void ExactInput::MoveOverBreaks(QKeyEvent* e, long caret, long anchor) {
    const DisplayBreaks& breaks = view_.document_.Breaks();
    for (int again = 0; again < 2; ++again) {
        const long movedCaret = view_.Sci(QsciScintillaBase::SCI_GETCURRENTPOS);
        const long movedAnchor = view_.Sci(QsciScintillaBase::SCI_GETANCHOR);
        if ((movedCaret == caret && movedAnchor == anchor) ||
            breaks.TextPosOf(movedCaret) != breaks.TextPosOf(caret) ||
            breaks.TextPosOf(movedAnchor) != breaks.TextPosOf(anchor)) {
            return;
        }
        view_.QsciScintilla::keyPressEvent(e);
    }
}

// Scintilla shows a composition tentatively and then inserts the commit one character at a time;
// the composition is handed to Scintilla, the commit is inserted here in one piece.
void ExactInput::InputMethod(QInputMethodEvent* e) {
    if (e->commitString().isEmpty() || view_.isReadOnly()) {
        view_.QsciScintilla::inputMethodEvent(e);
        return;
    }
    // Removes the tentative composition text, if any.
    QInputMethodEvent endComposition;
    view_.QsciScintilla::inputMethodEvent(&endComposition);
    if (e->replacementLength() > 0) {
        const qint32 caret = view_.SelStart();
        view_.SetSelection(caret + e->replacementStart(), e->replacementLength());
    }
    view_.ReplaceSelection(e->commitString());
    if (!e->preeditString().isEmpty()) {
        QInputMethodEvent composition(e->preeditString(), e->attributes());
        view_.QsciScintilla::inputMethodEvent(&composition);
    }
    e->accept();
}

// --- the clipboard and the X selection ----------------------------------------------------

void ExactInput::Copy() {
    if (view_.Sci(QsciScintillaBase::SCI_GETSELECTIONEMPTY) != 0) {
        return;
    }
    auto* mime = new QMimeData;
    mime->setText(view_.SelText());
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

void ExactInput::Cut() {
    if (view_.Sci(QsciScintillaBase::SCI_GETSELECTIONEMPTY) != 0 || view_.isReadOnly()) {
        return;
    }
    Copy();
    view_.ReplaceSelection(u"");
}

void ExactInput::Paste() {
    if (view_.isReadOnly()) {
        return;
    }
    const QString text = CachedText(QClipboard::Clipboard);
    if (!text.isEmpty()) {
        view_.ReplaceSelection(text);
    }
}

void ExactInput::InsertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !MimeHasText(*source)) {
        return;
    }
    view_.ReplaceSelection(MimeText(*source));
}

QMimeData* ExactInput::SelectionData() const {
    auto* mime = new QMimeData;
    mime->setText(view_.SelText());
    return mime;
}

// A drag is welcome when it carries text under either target, so that its drop arrives.
bool ExactInput::CanInsert(const QMimeData* source) const {
    return view_.QsciScintilla::canInsertFromMimeData(source) || (source != nullptr && MimeHasText(*source));
}

void ExactInput::MousePress(QMouseEvent* e) {
    if (e->button() == Qt::MiddleButton) {
        // The X selection goes in where the click is, exactly.
        view_.setFocus(Qt::MouseFocusReason);
        if (const QMimeData* selection = view_.XSelectionData();
            selection != nullptr && MimeHasText(*selection)) {
            const QPoint at = e->position().toPoint();
            const long pos = view_.Sci(QsciScintillaBase::SCI_POSITIONFROMPOINT,
                                       static_cast<std::uintptr_t>(at.x()), at.y());
            view_.Sci(QsciScintillaBase::SCI_SETEMPTYSELECTION, static_cast<std::uintptr_t>(pos));
            InsertFromMimeData(selection);
        }
        e->accept();
        return;
    }
    if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier)) {
        // Scintilla starts a rectangular selection on Ctrl+click under X11; a plain click here.
        QMouseEvent plain(e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(),
                          e->buttons(), e->modifiers() & ~Qt::ControlModifier, e->pointingDevice());
        view_.QsciScintilla::mousePressEvent(&plain);
        return;
    }
    view_.QsciScintilla::mousePressEvent(e);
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

// --- drag and drop ------------------------------------------------------------------------

void ExactInput::Drop(QDropEvent* e) {
    const QMimeData* mime = e->mimeData();
    if (mime == nullptr || mime->hasUrls() || !MimeHasText(*mime) || view_.isReadOnly()) {
        view_.QsciScintilla::dropEvent(e);
        return;
    }
    DropText(e);
}

// A drop inserts the text unchanged where it lands and selects it; a move within the widget also
// removes the dragged selection, in the same undo step.
void ExactInput::DropText(QDropEvent* e) {
    QDragLeaveEvent leave;
    view_.QsciScintilla::dragLeaveEvent(&leave); // takes the drop caret away
    const QPoint at = e->position().toPoint();
    long pos =
        view_.Sci(QsciScintillaBase::SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(at.x()), at.y());
    std::vector<std::int64_t> breaks;
    const QByteArray utf8 = view_.document_.Shown(MimeText(*e->mimeData()).toUtf8(), breaks);
    const bool moveWithin =
        (e->source() == &view_ || e->source() == view_.viewport()) && e->dropAction() == Qt::MoveAction;
    ExactDocument& document = view_.document_;
    view_.Sci(QsciScintillaBase::SCI_BEGINUNDOACTION);
    if (moveWithin) {
        const long from = view_.Sci(QsciScintillaBase::SCI_GETSELECTIONSTART);
        const long to = view_.Sci(QsciScintillaBase::SCI_GETSELECTIONEND);
        if (pos >= from && pos <= to) {
            view_.Sci(QsciScintillaBase::SCI_ENDUNDOACTION);
            e->acceptProposedAction();
            return; // dropped onto itself
        }
        if (pos > to) {
            document.ReplaceBytes(pos, pos, utf8, breaks);
            document.ReplaceBytes(from, to, QByteArray());
            pos -= to - from;
        } else {
            document.ReplaceBytes(from, to, QByteArray());
            document.ReplaceBytes(pos, pos, utf8, breaks);
        }
    } else {
        document.ReplaceBytes(pos, pos, utf8, breaks);
    }
    view_.Sci(QsciScintillaBase::SCI_ENDUNDOACTION);
    view_.Sci(QsciScintillaBase::SCI_SETSEL, static_cast<std::uintptr_t>(pos), pos + utf8.size());
    e->acceptProposedAction();
    view_.NotifyIfChanged();
}

} // namespace trindle::platform
