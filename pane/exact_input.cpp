// The exact text widget's input, as the view hands it over.
#include "pane/exact_input.h"

#include "pane/exact_text_view.h"

#include "encoding/utf8_decode.h"
#include "pane/pane_words.h"
#include "platform/cached_clipboard.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace trindle::platform {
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

void ExactInput::SetUp() {
    // QScintilla's command set keeps its own list of bindings, which it claims keys by before the
    // window's shortcuts: emptied as well.
    for (QsciCommand* command : view_.standardCommands()->commands()) {
        command->setKey(0);
        command->setAlternateKey(0);
    }
    view_.Sci(QsciScintillaBase::SCI_CLEARALLCMDKEYS);
    view_.Sci(QsciScintillaBase::SCI_USEPOPUP, QsciScintillaBase::SC_POPUP_NEVER);
    view_.Sci(QsciScintillaBase::SCI_SETMULTIPLESELECTION, 0);
    view_.setContextMenuPolicy(Qt::DefaultContextMenu);
}

// --- keys ---------------------------------------------------------------------------------

void ExactInput::KeyPress(QKeyEvent* e) {
    if (!PassedKeyDownHandler(e))
        return;
    if (const PaneKey* key = FindPaneKey(e->key(), e->modifiers())) {
        Run(*key);
        e->accept();
    } else if (IsTyping(*e)) {
        Type(e);
        e->accept();
    } else {
        // The window's own keys (access keys, Ctrl+O, ...) and keys a text box does not have.
        e->ignore();
    }
}

bool ExactInput::Claims(const QKeyEvent& e) const {
    return FindPaneKey(e.key(), e.modifiers()) != nullptr || IsTyping(e);
}

bool ExactInput::PassedKeyDownHandler(QKeyEvent* e) {
    if (!keyDownHandler_)
        return true;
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

// Printable text, typed without Ctrl, Alt or Meta: with Alt or Meta a key is an access key or
// nothing, with Ctrl a command or nothing. Ctrl+Alt is typed, since some keyboards send it for AltGr.
bool ExactInput::IsTyping(const QKeyEvent& e) {
    const QString text = e.text();
    if (text.isEmpty() || !(text.front().isPrint() || text.front().isHighSurrogate()))
        return false;
    const Qt::KeyboardModifiers held =
        e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return held == Qt::NoModifier || held == (Qt::ControlModifier | Qt::AltModifier);
}

// Scintilla types the text (one undo step for a run of typing, overtype as it is set). Overtype at
// a row's end overwrites the text's next character, which stands after the break.
void ExactInput::Type(QKeyEvent* e) {
    if (e->text().front().isHighSurrogate()) {
        // Scintilla types only text that starts with a printable unit, which a surrogate is not.
        view_.ReplaceSelection(e->text());
        return;
    }
    const long caret = view_.Sci(QsciScintillaBase::SCI_GETCURRENTPOS);
    if (view_.Sci(QsciScintillaBase::SCI_GETOVERTYPE) != 0 &&
        caret == view_.Sci(QsciScintillaBase::SCI_GETANCHOR) && view_.document_.Breaks().IsBreak(caret)) {
        view_.Sci(QsciScintillaBase::SCI_SETEMPTYSELECTION, static_cast<std::uintptr_t>(caret + 1));
    }
    view_.QsciScintilla::keyPressEvent(e);
}

namespace {

// The actions that are one Scintilla move: its message plain and with Shift (extending the
// selection), and whether a step that only crosses a row's end goes on.
struct MoveKey {
    PaneAction action;
    unsigned int plain;
    unsigned int extend;
    bool overBreaks;
};
using Sci = QsciScintillaBase;
constexpr MoveKey kMoveKeys[] = {
    {PaneAction::kCharLeft, Sci::SCI_CHARLEFT, Sci::SCI_CHARLEFTEXTEND, true},
    {PaneAction::kCharRight, Sci::SCI_CHARRIGHT, Sci::SCI_CHARRIGHTEXTEND, true},
    {PaneAction::kRowUp, Sci::SCI_LINEUP, Sci::SCI_LINEUPEXTEND, false},
    {PaneAction::kRowDown, Sci::SCI_LINEDOWN, Sci::SCI_LINEDOWNEXTEND, false},
    // The row's very start, whatever spaces it starts with.
    {PaneAction::kRowStart, Sci::SCI_HOME, Sci::SCI_HOMEEXTEND, false},
    {PaneAction::kRowEnd, Sci::SCI_LINEEND, Sci::SCI_LINEENDEXTEND, false},
    {PaneAction::kPageUp, Sci::SCI_PAGEUP, Sci::SCI_PAGEUPEXTEND, false},
    {PaneAction::kPageDown, Sci::SCI_PAGEDOWN, Sci::SCI_PAGEDOWNEXTEND, false},
    {PaneAction::kTextStart, Sci::SCI_DOCUMENTSTART, Sci::SCI_DOCUMENTSTARTEXTEND, false},
    {PaneAction::kTextEnd, Sci::SCI_DOCUMENTEND, Sci::SCI_DOCUMENTENDEXTEND, false},
};

} // namespace

void ExactInput::Run(const PaneKey& key) {
    using Base = QsciScintillaBase;
    for (const MoveKey& move : kMoveKeys) {
        if (move.action == key.action)
            return Move(key.extend ? move.extend : move.plain, move.overBreaks);
    }
    switch (key.action) {
    case PaneAction::kWordLeft:
        return MoveByWord(-1, key.extend);
    case PaneAction::kWordRight:
        return MoveByWord(1, key.extend);
    case PaneAction::kDeleteBack:
        return DeleteBack();
    case PaneAction::kDeleteForward:
        return DeleteForward();
    case PaneAction::kDeleteWordBack:
        return DeleteWord(-1);
    case PaneAction::kDeleteWordForward:
        return DeleteWord(1);
    case PaneAction::kUndo:
        return view_.undo();
    case PaneAction::kRedo:
        return view_.redo();
    case PaneAction::kCut:
        return Cut();
    case PaneAction::kCopy:
        return Copy();
    case PaneAction::kPaste:
        return Paste();
    case PaneAction::kSelectAll:
        view_.Sci(Base::SCI_SELECTALL);
        return;
    case PaneAction::kToggleOvertype:
        view_.Sci(Base::SCI_EDITTOGGLEOVERTYPE);
        return;
    case PaneAction::kTab:
        // A tab character over the selection, as in a plain text box (Scintilla would indent lines).
        return view_.ReplaceSelection(u"\t");
    case PaneAction::kNewLine:
        return view_.ReplaceSelection(u"\r\n");
    case PaneAction::kContextMenu:
        return view_.RequestMenuAtCaret();
    case PaneAction::kFocusNext:
    case PaneAction::kFocusPrevious:
        // Scintilla's own keeps the focus for Tab either way.
        view_.QWidget::focusNextPrevChild(key.action == PaneAction::kFocusNext);
        return;
    default: // the moves of kMoveKeys, run above
        return;
    }
}

// A move that left caret and anchor at the same text positions only crossed a break: it goes
// again, twice at the most. No key selects a break alone.
void ExactInput::Move(unsigned int message, bool overBreaks) {
    const DisplayBreaks& breaks = view_.document_.Breaks();
    const long caret = view_.Sci(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long anchor = view_.Sci(QsciScintillaBase::SCI_GETANCHOR);
    view_.Sci(message);
    for (int again = 0; overBreaks && !breaks.Empty() && again < 2; ++again) {
        const long movedCaret = view_.Sci(QsciScintillaBase::SCI_GETCURRENTPOS);
        const long movedAnchor = view_.Sci(QsciScintillaBase::SCI_GETANCHOR);
        if ((movedCaret == caret && movedAnchor == anchor) ||
            breaks.TextPosOf(movedCaret) != breaks.TextPosOf(caret) ||
            breaks.TextPosOf(movedAnchor) != breaks.TextPosOf(anchor)) {
            return;
        }
        view_.Sci(message);
    }
}

// Words run across a row's end (pane_words.h); the caret goes where Scintilla's word move would
// put it in the text without breaks.
void ExactInput::MoveByWord(int delta, bool extend) {
    const long caret = view_.Sci(QsciScintillaBase::SCI_GETCURRENTPOS);
    const auto to =
        static_cast<std::uintptr_t>(PaneWords(view_, view_.document_.Breaks()).NextWordStart(caret, delta));
    if (extend)
        view_.Sci(QsciScintillaBase::SCI_SETSELECTION, to, view_.Sci(QsciScintillaBase::SCI_GETANCHOR));
    else
        view_.Sci(QsciScintillaBase::SCI_SETEMPTYSELECTION, to);
    view_.Sci(QsciScintillaBase::SCI_SCROLLCARET);
    view_.Sci(QsciScintillaBase::SCI_CHOOSECARETX);
}

// No key deletes a break alone: Backspace at the start of a row deletes the character before the
// break, Delete at a row's end the one after it.
void ExactInput::DeleteBack() {
    const long caret = view_.Sci(QsciScintillaBase::SCI_GETCURRENTPOS);
    if (caret == view_.Sci(QsciScintillaBase::SCI_GETANCHOR) && !view_.isReadOnly() &&
        view_.document_.Breaks().IsBreak(caret - 1)) {
        view_.Sci(QsciScintillaBase::SCI_SETEMPTYSELECTION, static_cast<std::uintptr_t>(caret - 1));
    }
    view_.Sci(QsciScintillaBase::SCI_DELETEBACK);
}

void ExactInput::DeleteForward() {
    const long caret = view_.Sci(QsciScintillaBase::SCI_GETCURRENTPOS);
    if (caret == view_.Sci(QsciScintillaBase::SCI_GETANCHOR) && !view_.isReadOnly() &&
        view_.document_.Breaks().IsBreak(caret)) {
        view_.Sci(QsciScintillaBase::SCI_SETEMPTYSELECTION, static_cast<std::uintptr_t>(caret + 1));
    }
    view_.Sci(QsciScintillaBase::SCI_CLEAR);
}

// Ctrl+Backspace and Ctrl+Delete: the selection where there is one, as Backspace; otherwise from the
// caret to where Ctrl+Left or Ctrl+Right would go.
void ExactInput::DeleteWord(int delta) {
    if (view_.isReadOnly())
        return;
    const long caret = view_.Sci(QsciScintillaBase::SCI_GETCURRENTPOS);
    if (caret != view_.Sci(QsciScintillaBase::SCI_GETANCHOR)) {
        view_.Sci(QsciScintillaBase::SCI_CLEAR);
        return;
    }
    const std::int64_t to = PaneWords(view_, view_.document_.Breaks()).NextWordStart(caret, delta);
    const std::int64_t from = std::min<std::int64_t>(caret, to);
    const std::int64_t length = std::max<std::int64_t>(caret, to) - from;
    if (length > 0) {
        view_.Sci(QsciScintillaBase::SCI_DELETERANGE, static_cast<std::uintptr_t>(from),
                  static_cast<std::intptr_t>(length));
        view_.Sci(QsciScintillaBase::SCI_SCROLLCARET);
    }
}

// Scintilla selects the word under a double click as far as its line goes, which in a wrapped pane
// is the row: the selection goes on over a break where the same class of character follows it. A
// drag that goes on from the double click selects by words, which Scintilla again ends at rows.
void ExactInput::DoubleClick(QMouseEvent* e) {
    view_.QsciScintilla::mouseDoubleClickEvent(e);
    wordDrag_ = e->button() == Qt::LeftButton;
    if (wordDrag_)
        WordsOverBreaks();
}

void ExactInput::MouseMove(QMouseEvent* e) {
    view_.QsciScintilla::mouseMoveEvent(e);
    if (wordDrag_ && (e->buttons() & Qt::LeftButton))
        WordsOverBreaks();
}

void ExactInput::WordsOverBreaks() {
    const DisplayBreaks& breaks = view_.document_.Breaks();
    const long caret = view_.Sci(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long anchor = view_.Sci(QsciScintillaBase::SCI_GETANCHOR);
    if (breaks.Empty() || caret == anchor)
        return;
    const PaneWords words(view_, breaks);
    const long start = std::min(caret, anchor);
    const long end = std::max(caret, anchor);
    std::int64_t from = start;
    std::int64_t to = end;
    if (breaks.IsBreak(to) && words.ClassBefore(to) == words.ClassAfter(to))
        to = words.RunEdge(to, 1);
    if (from > 0 && breaks.IsBreak(from - 1) && words.ClassBefore(from) == words.ClassAfter(from))
        from = words.RunEdge(from, -1);
    if (from != start || to != end) {
        const bool forward = caret == end;
        view_.Sci(QsciScintillaBase::SCI_SETSELECTION, static_cast<std::uintptr_t>(forward ? to : from),
                  static_cast<std::intptr_t>(forward ? from : to));
    }
}

// Scintilla shows a composition tentatively and then inserts the commit one character at a time;
// the composition is handed to Scintilla, the commit is inserted here in one piece.
void ExactInput::InputMethod(QInputMethodEvent* e) {
    composing_ = !e->preeditString().isEmpty() && !view_.isReadOnly();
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
    if (view_.Sci(QsciScintillaBase::SCI_GETSELECTIONEMPTY) != 0)
        return;
    auto* mime = new QMimeData;
    mime->setText(view_.SelText());
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

void ExactInput::Cut() {
    if (view_.Sci(QsciScintillaBase::SCI_GETSELECTIONEMPTY) != 0 || view_.isReadOnly())
        return;
    Copy();
    view_.ReplaceSelection(u"");
}

void ExactInput::Paste() {
    if (view_.isReadOnly())
        return;
    const QString text = CachedText(QClipboard::Clipboard);
    if (!text.isEmpty())
        view_.ReplaceSelection(text);
}

void ExactInput::InsertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !MimeHasText(*source))
        return;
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
    wordDrag_ = false;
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
    if (clipboard == nullptr || !clipboard->supportsSelection())
        return nullptr;
    const QString text = CachedText(QClipboard::Selection);
    if (text.isEmpty())
        return nullptr;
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
    // A drop that would take the pane past the most bytes it holds is refused, as a paste is; a move
    // within the pane keeps its length.
    if (!moveWithin && !document.Holds(pos, pos, utf8.size())) {
        e->ignore();
        return;
    }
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
