// The Scintilla view inside the exact text widget (ExactTextEdit), which owns it as a child that
// fills it. The view holds the text unit for unit (CR LF, lone CR, lone LF, NUL and surrogate pairs
// survive every way in and out) and reports every change through its own changed() signal, after the
// change is done. Only the widget and its tests see this class: QScintilla's setText(), text() and
// textChanged() stop at NUL or are not raised, and Scintilla's messages pass by the display breaks
// and the change report, so window code reaches the text through ExactTextEdit alone.
//
// The view is thin: it forwards its events to the parts attached to it and reports the changes.
// The document maps the exact text to Scintilla's bytes (display breaks, positions, the store); the
// input takes keys, the input method, the clipboard, the X selection and drops; the mark painter
// paints over Scintilla's paint; the accessible caret tells assistive technology where the caret is.
#pragma once

#include "pane/accessible_caret.h"
#include "pane/exact_document.h"
#include "pane/exact_input.h"
#include "pane/exact_text_edit.h"
#include "pane/mark_painter.h"
#include "pane/row_planner.h"

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QClipboard>
#include <QString>
#include <QStringView>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class QMimeData;

namespace trindle::platform {

class ExactTextView : public QsciScintilla {
    Q_OBJECT
public:
    // A child of `owner`, which it asks for the X selection a middle click pastes and for what it
    // is to assistive technology.
    explicit ExactTextView(ExactTextEdit& owner);

    // The widget's members, done here; ExactTextEdit says what each one does.
    QString Text() const { return document_.Text(); }
    qint32 TextLength() const { return static_cast<qint32>(document_.TextLength()); }
    bool IsEmpty() const { return TextLength() == 0; }
    qint32 CountChars() const { return static_cast<qint32>(document_.CountChars()); }
    void StoreText(QStringView text);
    void StoreUtf8(ValidUtf8 text);
    void MarkRevertPoint();
    bool RevertToMark();
    qint32 SelStart() const;
    qint32 SelLength() const;
    QString SelText() const;
    void SetSelection(qint32 start, qint32 length);
    void ReplaceSelection(QStringView text);
    qint32 LineCount() const { return static_cast<qint32>(document_.LineCount()); }
    // (Hides QsciScintilla::setFont, which is not virtual.)
    void setFont(const QFont& font);
    using KeyDownHandler = ExactTextEdit::KeyDownHandler;
    void SetKeyDownHandler(KeyDownHandler handler);
    void WrapAtWidth();
    // The rows' width follows the view's; the text stored already keeps its rows until it changes.
    void FitRowsToWidth();

    void copy() override;
    void cut() override;
    void paste() override;
    void undo() override;
    void redo() override;
    void clear() override;

signals:
    // Passed on as the widget's own signals.
    void changed();
    void mouseUp(Qt::MouseButton button, QPoint globalPos);
    void menuKeyPressed(QPoint globalPos);

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Scintilla builds the data of a copy, a drag and the X selection from a NUL-terminated string;
    // this builds it from the exact selected text instead.
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    friend class ExactTextEditAccessible;
    friend class ExactInput;
    friend class AccessibleCaret;
    friend class ExactTextEdit;
    friend struct ExactTextEditInternals;

    // QScintilla's own text members read and write the document as a NUL-terminated string, in
    // lines and byte indexes, past the widget's display breaks and its changed() bookkeeping. They
    // are closed here, so that a call through the widget does not compile; the members above take
    // their place.
    using QsciScintilla::append;
    using QsciScintilla::getSelection;
    using QsciScintilla::insert;
    using QsciScintilla::insertAt;
    using QsciScintilla::isModified;
    using QsciScintilla::length;
    using QsciScintilla::lines;
    using QsciScintilla::modificationChanged;
    using QsciScintilla::replaceSelectedText;
    using QsciScintilla::selectedText;
    using QsciScintilla::setModified;
    using QsciScintilla::setSelection;
    using QsciScintilla::setText;
    using QsciScintilla::text;
    using QsciScintilla::textChanged;

    long Sci(unsigned int msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
    void SetUpDocument();
    void SetUpDisplay();
    void ReportCaretAndSelection() { accessibleCaret_.Report(); }
    // The context menu key: reported with the point below the caret, which it scrolls into view.
    void RequestMenuAtCaret();
    void LeaveSelectionToMarks();
    void FollowZoom();
    // Rows an edit or a zoom left to plan are planned in idle time, a slice at a time.
    void PlanRowsLater();
    void PlanRowsSlice();
    // What a middle click pastes, as the owning widget offers it.
    const QMimeData* XSelectionData() const { return owner_.SelectionMimeData(); }
    // Reports the changes not yet reported, once no change and no event is under way.
    void NotifyIfChanged();
    // The one place changed() is emitted: every change up to now counts as reported.
    void ReportChange();

    ExactTextEdit& owner_;
    ExactDocument document_;
    MarkPainter marks_;
    ExactInput input_;
    // The document's change count last reported: changed() reports each count once.
    std::uint64_t reported_ = 0;
    // Nesting of event handling; changes of Scintilla's own are reported when the outermost returns.
    int eventDepth_ = 0;
    AccessibleCaret accessibleCaret_;
    // Plans the rows of a line once the view wraps at its width.
    std::unique_ptr<RowPlanner> rows_;
    // Fires whenever the event loop is idle while rows are pending.
    QTimer rowsLater_;
};

} // namespace trindle::platform
