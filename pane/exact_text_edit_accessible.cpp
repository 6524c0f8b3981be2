// The exact text widget as assistive technology sees it (through AT-SPI on Linux): its role and name,
// its text, its caret and its selection, every offset in UTF-16 units like QString's own indices.
// Scintilla offers no accessibility of its own, so without this a screen reader saw a pane with no
// selection and a caret that never moved. The node with the text is the Scintilla view, which has
// the keyboard focus; it takes its role and name from the widget that owns it, whose own node is a
// plain container without a name, so that a screen reader names the pane once.
#include "pane/exact_text_edit_accessible.h"

#include "pane/exact_text_view.h"

#include "pane/exact_text_edit.h"

#include "encoding/utf8_decode.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace trindle::platform {
namespace {

// The widget's own node: the container of its view, with neither name nor focus of its own.
class PaneAccessible : public QAccessibleWidget {
public:
    explicit PaneAccessible(ExactTextEdit* edit) : QAccessibleWidget(edit, QAccessible::Client) {}

    // What QAccessibleWidget would name the widget: its accessibleName(), else its label's caption.
    QString PaneText(QAccessible::Text t) const { return QAccessibleWidget::text(t); }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name || t == QAccessible::Description ? QString() : PaneText(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = false;
        state.focused = false;
        return state;
    }
};

// A piece of the text cut out around an offset, over which Qt's own rules find characters and
// words: they would otherwise read the whole text at each question.
class TextPiece : public QAccessibleTextInterface {
public:
    explicit TextPiece(QString text) : text_(std::move(text)) {}
    QString text(int startOffset, int endOffset) const override {
        return text_.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(text_.size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    QString text_;
};

} // namespace

class ExactTextEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ExactTextEditAccessible(ExactTextView* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText), edit_(edit) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::Role role() const override { return edit_->owner_.AccessibleRole(); }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !edit_->isReadOnly();
        state.readOnly = edit_->isReadOnly();
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // --- selection ------------------------------------------------------------------------

    int selectionCount() const override { return edit_->SelLength() > 0 ? 1 : 0; }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
        if (selectionIndex == 0 && edit_->SelLength() > 0) {
            *startOffset = edit_->SelStart();
            *endOffset = edit_->SelStart() + edit_->SelLength();
        }
    }

    // One selection at most: adding one replaces it.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }

    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            setCursorPosition(cursorPosition());
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0)
            return;
        const auto [from, to] = std::minmax(startOffset, endOffset);
        edit_->SetSelection(from, to - from);
    }

    // --- caret ----------------------------------------------------------------------------

    int cursorPosition() const override {
        return static_cast<int>(edit_->document_.UnitsAt(edit_->Sci(QsciScintillaBase::SCI_GETCURRENTPOS)));
    }

    void setCursorPosition(int position) override { edit_->SetSelection(position, 0); }

    // --- text -----------------------------------------------------------------------------

    // Only the asked-for range is decoded, never the whole text.
    QString text(int startOffset, int endOffset) const override {
        if (endOffset <= startOffset)
            return {};
        const std::int64_t from = edit_->document_.DocPosOfUnits(std::max(startOffset, 0));
        const std::int64_t to = edit_->document_.DocPosOfUnits(endOffset, true);
        return DecodeUtf8(edit_->document_.TextBytes(from, to));
    }

    int characterCount() const override { return edit_->TextLength(); }

    // The name and description are the owning widget's (its accessibleName(), else its label's
    // caption); declared here so that text(int, int) hides nothing.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name || t == QAccessible::Description)
            return PaneAccessible(&edit_->owner_).PaneText(t);
        return QAccessibleWidget::text(t);
    }

    // --- boundaries -----------------------------------------------------------------------

    // A line is a row as the pane shows it; a sentence and a paragraph are a line of the text (up to
    // and with its line end). Characters and words are found in the rows around the offset. Each
    // costs what its piece of the text costs, never the whole text.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        return Around(offset, type, 0, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        return Around(offset, type, -1, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        return Around(offset, type, 1, startOffset, endOffset);
    }

    // --- geometry -------------------------------------------------------------------------

    QRect characterRect(int offset) const override {
        long pos = static_cast<long>(edit_->document_.DocPosOfUnits(offset));
        // A character that starts a display line is shown after the break before it, not at the end
        // of the line above.
        if (edit_->document_.Breaks().IsBreak(pos))
            ++pos;
        const long next = edit_->Sci(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<std::uintptr_t>(pos));
        const int x = static_cast<int>(edit_->Sci(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
        const int y = static_cast<int>(edit_->Sci(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos));
        const int height = static_cast<int>(edit_->Sci(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
        int width = static_cast<int>(edit_->Sci(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, next)) - x;
        const long line =
            edit_->Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(pos));
        if (width <= 0 ||
            edit_->Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(next)) != line) {
            width = static_cast<int>(
                edit_->Sci(QsciScintillaBase::SCI_TEXTWIDTH, 0, reinterpret_cast<std::intptr_t>(" ")));
        }
        return QRect(edit_->viewport()->mapToGlobal(QPoint(x, y)), QSize(width, height));
    }

    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = edit_->viewport()->mapFromGlobal(point);
        long pos = edit_->Sci(QsciScintillaBase::SCI_CHARPOSITIONFROMPOINTCLOSE,
                              static_cast<std::uintptr_t>(local.x()), local.y());
        if (pos < 0 && edit_->viewport()->rect().contains(local)) {
            // Past a line's last character, or below the last line: the nearest caret position.
            pos = edit_->Sci(QsciScintillaBase::SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(local.x()),
                             local.y());
        }
        return pos < 0 ? -1 : static_cast<int>(edit_->document_.UnitsAt(pos));
    }

    void scrollToSubstring(int startIndex, int endIndex) override {
        const std::int64_t from = edit_->document_.DocPosOfUnits(std::max(startIndex, 0));
        const std::int64_t to = edit_->document_.DocPosOfUnits(std::max(endIndex, startIndex), true);
        edit_->Sci(QsciScintillaBase::SCI_SCROLLRANGE, static_cast<std::uintptr_t>(to),
                   static_cast<std::intptr_t>(from));
    }

    // Plain text: one run without attributes.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    struct Range {
        int start;
        int end;
    };

    long Sci(unsigned int msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const {
        return edit_->Sci(msg, wParam, lParam);
    }

    // The Scintilla line that shows the character at `offset` (the last line at the text's end).
    long LineAt(int offset) const {
        auto pos = static_cast<long>(edit_->document_.DocPosOfUnits(offset));
        if (edit_->document_.Breaks().IsBreak(pos)) {
            ++pos; // the character after a break starts the next row
        }
        return Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(pos));
    }

    // Offsets of the start of Scintilla line `line` and of the next one (the text's end after the
    // last).
    Range LinesRange(long first, long last) const {
        const long lines = Sci(QsciScintillaBase::SCI_GETLINECOUNT);
        const long from = Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(first));
        const long to = last + 1 < lines ? Sci(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                               static_cast<std::uintptr_t>(last + 1))
                                         : Sci(QsciScintillaBase::SCI_GETLENGTH);
        return {static_cast<int>(edit_->document_.UnitsAt(from)),
                static_cast<int>(edit_->document_.UnitsAt(to))};
    }

    Range Row(int offset) const {
        const long line = LineAt(offset);
        return LinesRange(line, line);
    }

    // The Scintilla lines of the text's line that shows `offset`: from the rows that the breaks
    // before and after it end, found by halving, since consecutive rows end in breaks on consecutive
    // lines and a line of the text between two breaks puts their lines further apart.
    Range TextLine(int offset) const {
        const DisplayBreaks& breaks = edit_->document_.Breaks();
        const std::vector<std::int64_t>& at = breaks.Positions();
        const long line = LineAt(offset);
        const auto lineOf = [&](std::size_t k) {
            return Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(at[k]));
        };
        long first = line;
        const long start = Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
        if (breaks.IsBreak(start - 1)) {
            const auto k = static_cast<std::size_t>(breaks.Before(start - 1));
            std::size_t lo = 0;
            std::size_t hi = k;
            while (lo < hi) {
                const std::size_t mid = (lo + hi) / 2;
                if (lineOf(k) - lineOf(mid) == static_cast<long>(k - mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            first = lineOf(lo);
        }
        long last = line;
        const long end = Sci(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
        if (breaks.IsBreak(end)) {
            const auto k = static_cast<std::size_t>(breaks.Before(end));
            std::size_t lo = k;
            std::size_t hi = at.size() - 1;
            while (lo < hi) {
                const std::size_t mid = (lo + hi + 1) / 2;
                if (lineOf(mid) - lineOf(k) == static_cast<long>(mid - k))
                    lo = mid;
                else
                    hi = mid - 1;
            }
            last = lineOf(lo) + 1;
        }
        return LinesRange(first, last);
    }

    Range RangeOf(int offset, QAccessible::TextBoundaryType type) const {
        return type == QAccessible::LineBoundary ? Row(offset) : TextLine(offset);
    }

    // The piece at (`side` 0), before (-1) or after (1) `offset`.
    QString Around(int offset, QAccessible::TextBoundaryType type, int side, int* startOffset,
                   int* endOffset) const {
        *startOffset = -1;
        *endOffset = -1;
        const int length = characterCount();
        if (length == 0 || offset < 0 || offset > length)
            return {};
        if (type == QAccessible::NoBoundary) {
            *startOffset = 0;
            *endOffset = length;
            return text(0, length);
        }
        if (type == QAccessible::CharBoundary || type == QAccessible::WordBoundary) {
            // The row before the offset's, its own and the one after.
            const Range row = Row(offset);
            const int from = row.start > 0 ? Row(row.start - 1).start : 0;
            const int to = row.end < length ? Row(row.end).end : length;
            const TextPiece piece(text(from, to));
            int start = -1;
            int end = -1;
            const QString found = side < 0   ? piece.textBeforeOffset(offset - from, type, &start, &end)
                                  : side > 0 ? piece.textAfterOffset(offset - from, type, &start, &end)
                                             : piece.textAtOffset(offset - from, type, &start, &end);
            if (start >= 0) {
                *startOffset = start + from;
                *endOffset = end + from;
            }
            return found;
        }
        Range range = RangeOf(offset, type);
        if (side < 0) {
            if (range.start == 0)
                return {};
            range = RangeOf(range.start - 1, type);
        } else if (side > 0) {
            if (range.end >= length)
                return {};
            range = RangeOf(range.end, type);
        }
        *startOffset = range.start;
        *endOffset = range.end;
        return text(range.start, range.end);
    }

    ExactTextView* edit_;
};

QAccessibleInterface* AccessibleFor(const QString&, QObject* object) {
    if (auto* view = qobject_cast<ExactTextView*>(object))
        return new ExactTextEditAccessible(view);
    if (auto* edit = qobject_cast<ExactTextEdit*>(object))
        return new PaneAccessible(edit);
    return nullptr;
}

} // namespace trindle::platform
