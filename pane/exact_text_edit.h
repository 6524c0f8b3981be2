// The one text widget of Trindle: the two panes and the search dialog's find and replacement boxes.
// It holds its text unit for unit (CR LF, lone CR, lone LF, NUL and surrogate pairs survive every way
// in and out) and reports every change through its own changed() signal, after the change is done.
//
// The Scintilla view that does the work is a private child that fills the widget and takes its
// focus. QScintilla's own text members (setText(), text(), textChanged(), isModified()) stop at NUL,
// are not raised or pass by the widget's bookkeeping, and Scintilla's messages pass by the display
// breaks: none of them is reachable from here, so that a window cannot call one by mistake. The
// members below are the whole way to the text.
#pragma once

#include "pane/pane_utf8.h"
#include "pane/undo_limit.h"

#include <QAccessible>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QMimeData;

namespace trindle::platform {

class ExactTextView;
class ValidUtf8;

class ExactTextEdit : public QWidget {
    Q_OBJECT
public:
    explicit ExactTextEdit(QWidget* parent = nullptr);
    ~ExactTextEdit() override;

    // The whole text, exactly; its length in UTF-16 units.
    virtual QString Text() const;
    virtual qint32 TextLength() const;
    bool IsEmpty() const { return TextLength() == 0; }
    // Units left once every CR LF pair is removed, counted without reading the text out.
    virtual qint32 CountChars() const;
    // The text's UTF-8 where the widget keeps it, display breaks included, when its bytes are
    // well-formed (std::nullopt otherwise); valid until the next change. Checking the bytes takes a
    // pass over them, which is skipped while the text is the one last stored or last checked.
    virtual std::optional<PaneUtf8> Utf8InPlace() const;

    // Replaces the whole text as one undo step; changed() is emitted before this returns. When
    // memory runs out the store throws std::bad_alloc, and for a text longer than a pane holds (past
    // 2 GB of UTF-8) ExactDocument::TooLong, and leaves the widget as it was.
    virtual void StoreText(QStringView text);
    // The same for a text given as well-formed UTF-8, whose bytes the widget keeps as they are (a
    // large file opened without decoding it to UTF-16 and encoding it back). Handed over by value:
    // bytes no one else holds get their display breaks in place, without a copy.
    virtual void StoreUtf8(ValidUtf8 text);

    // Taking back edits without storing the whole text again (the search lock). MarkRevertPoint()
    // empties the undo history, so that whatever it holds afterwards was changed after the mark.
    // RevertToMark() undoes all of that, reports it through changed() before it returns, and marks
    // again. It returns false when there is no mark or a change since the mark kept no undo step (a
    // store beyond the undo limit): the text is then as it was, and only a store can restore it.
    void MarkRevertPoint();
    bool RevertToMark();

    // The selection in UTF-16 units, 0-based.
    qint32 SelStart() const;
    qint32 SelLength() const;
    QString SelText() const;
    // A start beyond the end puts the caret at the end; a selection never splits a surrogate pair.
    // The caret ends at the selection's end; a shown widget scrolls it into view.
    void SetSelection(qint32 start, qint32 length);

    // Replaces the selection (or inserts at the caret) with `text` exactly, as one undo step, and
    // leaves the caret after it: the path of typing, pastes, drops and input-method commits.
    void ReplaceSelection(QStringView text);

    // Logical lines: CR LF, lone CR and lone LF each end one; an empty text has one line.
    qint32 LineCount() const;

    // The text's font; the marks keep a font of their own and emoji fall back to the colour emoji
    // font. (Hides QWidget::setFont, which is not virtual.)
    void setFont(const QFont& font);

    // From now on a line longer than the widget is wide continues on the next row, cut between
    // characters, with a mark at the end of each row it continues from (the window's panes). What
    // the widget holds or gives out is the same text either way: a row's end is no line end.
    void WrapAtWidth();

    // The view's scroll bars.
    void setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy);
    void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy);

    // What the widget says it is to assistive technology (an editable text unless told otherwise);
    // its name there is QWidget's accessibleName(). A new name is announced on the view's node, which
    // is where assistive technology meets the text. (Hides QWidget::setAccessibleName, which is not
    // virtual.)
    void setAccessibleName(const QString& name);
    void SetAccessibleRole(QAccessible::Role role) { accessibleRole_ = role; }
    QAccessible::Role AccessibleRole() const { return accessibleRole_; }

    // Called before the widget handles a key press; setting `key` to 0 swallows the press.
    using KeyDownHandler = std::function<void(int& key, Qt::KeyboardModifiers modifiers)>;
    void SetKeyDownHandler(KeyDownHandler handler);

    // The widget's own clipboard commands, exact in both directions.
    void copy();
    void cut();
    void paste();
    // Undo, redo and clear from code report their change like an edit by the user.
    void undo();
    void redo();
    void clear();

signals:
    // The text changed: by a store, typing, a paste, a drop or an input-method commit.
    void changed();
    // A mouse button was released over the widget.
    void mouseUp(Qt::MouseButton button, QPoint globalPos);
    // The context menu key or Shift+F10 was pressed in the widget: its menu opens at `globalPos`,
    // just below the caret.
    void menuKeyPressed(QPoint globalPos);

protected:
    // The data that a middle click pastes: the X selection where the platform has one, else none.
    virtual const QMimeData* SelectionMimeData() const;

    // The view's sizes are the widget's.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class ExactTextView;
    // Tests and benchmarks reach the view through it (exact_text_edit_internals.h).
    friend struct ExactTextEditInternals;

    // The text was well-formed UTF-8 when the document had counted this many changes and Scintilla
    // was at its save point (every store writes well-formed UTF-8).
    void NoteWellFormed() const;
    bool KnownWellFormed() const;

    ExactTextView* view_;
    mutable std::uint64_t wellFormedAt_ = 0;
    mutable bool wellFormedKnown_ = false;
    QAccessible::Role accessibleRole_ = QAccessible::EditableText;
};

} // namespace trindle::platform
