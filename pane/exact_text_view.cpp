// The exact text widget's view over its document: the text in and out, the selection in UTF-16
// units and the change report.
#include "pane/exact_text_view.h"

#include "pane/exact_text_edit.h"

#include "encoding/utf8_decode.h"
#include "platform/program_closing.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace trindle::platform {

ExactTextView::ExactTextView(ExactTextEdit& owner)
    : QsciScintilla(&owner), owner_(owner), document_(*this), marks_(*this, document_.Breaks()),
      input_(*this), accessibleCaret_(*this) {
    SetUpDocument();
    SetUpDisplay();
    rowsLater_.setInterval(0);
    connect(&rowsLater_, &QTimer::timeout, this, &ExactTextView::PlanRowsSlice);
    input_.SetUp();
    accessibleCaret_.SetUp();
}

long ExactTextView::Sci(unsigned int msg, std::uintptr_t wParam, std::intptr_t lParam) const {
    return SendScintilla(msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

// A document in UTF-8 whose changes the document part follows.
void ExactTextView::SetUpDocument() {
    document_.Create();
    setUtf8(true);
    document_.Attach();
}

void ExactTextView::NotifyIfChanged() {
    if (document_.Editing() || eventDepth_ > 0)
        return;
    document_.KeepDisplayLinesShort();
    PlanRowsLater();
    if (document_.WrapsRows() && Sci(SCI_GETXOFFSET) != 0) {
        // An insertion at a row's end made the row wider than the view for a moment, and Scintilla
        // scrolled sideways to follow the caret; planned again, every row fits, and the view goes
        // back to the rows' start, the caret on its new row in view.
        Sci(SCI_SETXOFFSET, 0);
        Sci(SCI_SCROLLCARET);
    }
    document_.CountEditorChanges();
    if (reported_ == document_.Changes())
        return;
    ReportChange();
}

void ExactTextView::PlanRowsLater() {
    if (document_.RowsPending() && !input_.Composing() && !rowsLater_.isActive())
        rowsLater_.start();
}

// A slice short enough that a key pressed meanwhile waits no longer than a few milliseconds. Not
// while an event is handled (a nested event loop, a menu open on a mouse release): Scintilla may
// be in the middle of a change; nor while a composition is shown, which Scintilla takes out again
// by its place.
void ExactTextView::PlanRowsSlice() {
    constexpr auto kSlice = std::chrono::milliseconds(6);
    if (!document_.RowsPending()) {
        rowsLater_.stop();
        return;
    }
    if (eventDepth_ > 0 || document_.Editing() || input_.Composing()) {
        // Started again once the event is handled or the composition is over (NotifyIfChanged).
        rowsLater_.stop();
        return;
    }
    document_.ReplanSome(std::chrono::steady_clock::now() + kSlice);
}

void ExactTextView::ReportChange() {
    reported_ = document_.Changes();
    emit changed();
}

void ExactTextView::StoreText(QStringView text) {
    document_.Store(text);
    // The store reports itself, before it returns, whatever event it runs in.
    ReportChange();
}

void ExactTextView::StoreUtf8(ValidUtf8 text) {
    document_.Store(std::move(text));
    ReportChange();
}

void ExactTextView::MarkRevertPoint() { document_.MarkRevertPoint(); }

bool ExactTextView::RevertToMark() {
    if (!document_.HasRevertMark())
        return false;
    if (!document_.CanUndo())
        return true;
    const bool marked = document_.UndoToMark();
    ReportChange();
    return marked;
}

void ExactTextView::ReplaceSelection(QStringView text) {
    if (isReadOnly())
        return;
    // A pane at the most it holds takes no more: the key or paste does nothing.
    if (!document_.ReplaceText(Sci(SCI_GETSELECTIONSTART), Sci(SCI_GETSELECTIONEND), text))
        return;
    Sci(SCI_GOTOPOS, static_cast<std::uintptr_t>(Sci(SCI_GETTARGETEND)));
    NotifyIfChanged();
}

qint32 ExactTextView::SelStart() const {
    return static_cast<qint32>(document_.UnitsAt(Sci(SCI_GETSELECTIONSTART)));
}

qint32 ExactTextView::SelLength() const {
    const std::int64_t start = document_.UnitsAt(Sci(SCI_GETSELECTIONSTART));
    return static_cast<qint32>(document_.UnitsAt(Sci(SCI_GETSELECTIONEND)) - start);
}

QString ExactTextView::SelText() const {
    return DecodeUtf8(document_.TextBytes(Sci(SCI_GETSELECTIONSTART), Sci(SCI_GETSELECTIONEND)));
}

// A start beyond the end puts the caret at the end; a selection never splits a surrogate pair (its
// start moves before the pair, its end after it). The caret ends at the selection's end. A shown
// widget scrolls it into view.
void ExactTextView::SetSelection(qint32 start, qint32 length) {
    const std::int64_t from = document_.DocPosOfUnits(std::max<qint32>(start, 0));
    const std::int64_t to =
        length > 0 ? document_.DocPosOfUnits(std::int64_t{std::max<qint32>(start, 0)} + length, true) : from;
    Sci(SCI_SETSELECTION, static_cast<std::uintptr_t>(to), static_cast<std::intptr_t>(from));
    if (isVisible())
        Sci(SCI_SCROLLCARET);
    ReportCaretAndSelection();
}

void ExactTextView::SetKeyDownHandler(KeyDownHandler handler) {
    input_.SetKeyDownHandler(std::move(handler));
}

// --- events -------------------------------------------------------------------------------

// Changes that Scintilla makes itself (typing, deleting, undo by key) are reported once the outermost
// event has been handled, when Scintilla has finished with them and accepts writes again. The change
// handlers then run inside Qt's event dispatch: that is their handler boundary.
bool ExactTextView::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // Before a key reaches the focused widget, Qt asks it whether it takes the key over the
        // window's shortcuts: the pane takes its own keys and leaves the rest to the window.
        auto* key = static_cast<QKeyEvent*>(e);
        key->setAccepted(input_.Claims(*key));
        return true;
    }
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

void ExactTextView::keyPressEvent(QKeyEvent* e) { input_.KeyPress(e); }
void ExactTextView::inputMethodEvent(QInputMethodEvent* e) { input_.InputMethod(e); }
void ExactTextView::mousePressEvent(QMouseEvent* e) { input_.MousePress(e); }
void ExactTextView::dropEvent(QDropEvent* e) { input_.Drop(e); }
void ExactTextView::copy() { input_.Copy(); }
void ExactTextView::cut() { input_.Cut(); }
void ExactTextView::paste() { input_.Paste(); }
QMimeData* ExactTextView::toMimeData(const QByteArray&, bool) const { return input_.SelectionData(); }
bool ExactTextView::canInsertFromMimeData(const QMimeData* source) const { return input_.CanInsert(source); }

void ExactTextView::mouseReleaseEvent(QMouseEvent* e) {
    QsciScintilla::mouseReleaseEvent(e);
    emit mouseUp(e->button(), e->globalPosition().toPoint());
}

void ExactTextView::mouseDoubleClickEvent(QMouseEvent* e) { input_.DoubleClick(e); }
void ExactTextView::mouseMoveEvent(QMouseEvent* e) { input_.MouseMove(e); }

void ExactTextView::RequestMenuAtCaret() {
    const long caret = Sci(SCI_GETCURRENTPOS);
    Sci(SCI_SCROLLCARET);
    const int x = static_cast<int>(Sci(SCI_POINTXFROMPOSITION, 0, caret));
    const int y =
        static_cast<int>(Sci(SCI_POINTYFROMPOSITION, 0, caret)) +
        static_cast<int>(Sci(SCI_TEXTHEIGHT, static_cast<std::uintptr_t>(Sci(
                                                 SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(caret)))));
    const QRect area = viewport()->rect();
    const QPoint at(std::clamp(x, area.left(), area.right()), std::clamp(y, area.top(), area.bottom()));
    emit menuKeyPressed(viewport()->mapToGlobal(at));
}

void ExactTextView::contextMenuEvent(QContextMenuEvent* e) {
    // The panes' own menu opens on the right button's release (mouseUp); Scintilla's stays closed.
    e->accept();
}

// A step that only cut display lines again (after the change before it) changes nothing of the
// text: undo goes on to the change before it, and redo takes it along after that change. Rows
// planned in idle time after a change of a long paragraph are many such steps.
constexpr int kMaxBreakSteps = 1 << 20;

void ExactTextView::undo() {
    DisplayBreaks& breaks = document_.Breaks();
    breaks.TakeBreaksOnly();
    QsciScintilla::undo();
    for (int steps = 0; steps < kMaxBreakSteps && breaks.TakeBreaksOnly() && Sci(SCI_CANUNDO) != 0; ++steps)
        QsciScintilla::undo();
    NotifyIfChanged();
}

// The redone edit places the caret and the selection; the steps after it that only cut rows again
// would leave them where their last break went, so they are put back where the edit left them.
void ExactTextView::redo() {
    const DisplayBreaks& breaks = document_.Breaks();
    QsciScintilla::redo();
    const std::int64_t caret = breaks.TextPosOf(Sci(SCI_GETCURRENTPOS));
    const std::int64_t anchor = breaks.TextPosOf(Sci(SCI_GETANCHOR));
    int steps = 0;
    for (; steps < kMaxBreakSteps && breaks.RedoIsBreaksOnly() && Sci(SCI_CANREDO) != 0; ++steps)
        QsciScintilla::redo();
    if (steps > 0) {
        Sci(SCI_SETSELECTION, static_cast<std::uintptr_t>(breaks.DocPosOf(caret)),
            static_cast<std::intptr_t>(breaks.DocPosOf(anchor)));
        Sci(SCI_SCROLLCARET);
    }
    NotifyIfChanged();
}

void ExactTextView::clear() {
    QsciScintilla::clear();
    NotifyIfChanged();
}

} // namespace trindle::platform
