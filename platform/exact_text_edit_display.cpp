// How the exact text widget draws its text. What the clean-up commands remove must be visible
// before a command runs, each kind distinct and none loud. Scintilla draws spaces as dots and tabs
// as arrows, in a light grey; its own marks for line endings and control characters are black
// boxes, so the widget draws those marks itself, in the same grey, over what Scintilla painted:
// CR LF as "↵", a lone CR as "←", a lone LF as "↓", a display break (a long line cut for display) as "↪", the
// full-width space as a square outline and a control character as its mnemonic in a rounded outline ("BS" for
// backspace, "NUL" for NUL), the way code editors show them, and U+FEFF likewise as "FEFF"; the fonts carry
// these letters, where none carries the Control Pictures block.
//
// The selection is drawn here too, as one translucent blue over the text and its marks, whether or
// not the widget's window is active: Scintilla draws it in a pale grey whenever the widget does not
// own the X selection (which the search dialog's boxes take), and paints over the marks inside it.
#include "platform/exact_text_view.h"

#include "platform/japanese_font.h"

#include <QColor>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace trindle::platform {
namespace {

constexpr qreal kPointSize = 9.0;
// A control character's mnemonic is drawn this much smaller than the text, in this font.
constexpr qreal kMnemonicScale = 0.75;
constexpr char kMnemonicFamily[] = "DejaVu Sans Mono";
constexpr char kEmojiFamily[] = "Noto Color Emoji";

QColor Quiet() { return QColor(0xA8, 0xA8, 0xA8); }
// A mark inside the selection: the same grey, darker, so that it stands out from the tint.
QColor QuietSelected() { return QColor(0x50, 0x68, 0x88); }
// The selection: a clear blue, translucent so that the text under it stays as it is.
QColor SelectionTint() { return QColor(0x33, 0x8C, 0xFF, 0x60); }

long Bgr(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

// The mark of the line ending that starts at `eol` (at most two bytes of it are looked at).
QString LineEndMark(const char* eol, long size) {
    if (size >= 2 && eol[0] == '\r' && eol[1] == '\n') {
        return QString::fromUtf16(u"\u21B5");
    }
    if (size >= 1 && eol[0] == '\r') {
        return QString::fromUtf16(u"\u2190");
    }
    return QString::fromUtf16(u"\u2193");
}

constexpr char kIdeographicSpace[] = "\xE3\x80\x80";
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kByteOrderMarkMnemonic[] = "FEFF";

bool IsMarkedControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\r' && c != '\n'; }

// The C0 control characters' mnemonics, as Scintilla names them (it leaves their cells that wide).
constexpr const char* kControlMnemonics[0x20] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US",
};

// A control character's mark: its mnemonic in small letters inside a rounded outline, all in `colour`.
void PaintMnemonic(QPainter& painter, const QRect& cell, const char* mnemonicText, qreal pointSize,
                   const QColor& colour) {
    const QString mnemonic = QString::fromLatin1(mnemonicText);
    QFont small(QString::fromLatin1(kMnemonicFamily));
    small.setPointSizeF(pointSize);
    painter.save();
    painter.setFont(small);
    painter.setPen(colour);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(cell).adjusted(1.5, 2.5, -1.5, -2.5);
    painter.drawRoundedRect(box, 2.5, 2.5);
    painter.drawText(cell, Qt::AlignCenter, mnemonic);
    painter.restore();
}

} // namespace

void ExactTextView::SetUpDisplay() {
    setFont(JapaneseMonospaceFont(kPointSize));
    setPaper(Qt::white);
    setColor(Qt::black);
    for (int margin = 0; margin < 3; ++margin) {
        setMarginWidth(margin, 0);
    }
    Sci(SCI_SETMARGINLEFT, 0, 2);
    setWrapMode(QsciScintilla::WrapNone);
    Sci(SCI_SETSCROLLWIDTHTRACKING, 1);
    Sci(SCI_SETSCROLLWIDTH, 1);
    // Visible lines keep their layout, so the marks drawn after Scintilla's paint cost no new layout.
    Sci(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);

    Sci(SCI_SETVIEWWS, SCWS_VISIBLEALWAYS);
    Sci(SCI_SETWHITESPACESIZE, 2);
    Sci(SCI_SETWHITESPACEFORE, 1, Bgr(Quiet()));
    Sci(SCI_SETTABDRAWMODE, SCTD_LONGARROW);
    // Line endings and control characters: Scintilla leaves room (a control character's cell is as
    // wide as its mnemonic) and PaintMarks draws the marks over it.
    Sci(SCI_SETVIEWEOL, 0);
    Sci(SCI_SETCONTROLCHARSYMBOL, 0);
    // U+FEFF has no glyph and no width, and Scintilla's measuring of a line that holds one gives its
    // neighbour's width to it, so that the caret, the selection and clicks after it land one
    // character off. As a representation it is measured apart, and so shown, as its code.
    Sci(SCI_SETREPRESENTATION, reinterpret_cast<std::uintptr_t>(kByteOrderMark),
        reinterpret_cast<std::intptr_t>(kByteOrderMarkMnemonic));
    LeaveSelectionToMarks();
}

// QScintilla's setFont gives every style the new font, the control characters' style included.
void ExactTextView::setFont(const QFont& font) {
    QsciScintilla::setFont(font);
    // Emoji come from the colour emoji font (fonts-noto-color-emoji) before any other font that
    // happens to hold a plain outline of them: a family's substitutes are its first fallbacks.
    if (!QFont::substitutes(font.family()).contains(QString::fromLatin1(kEmojiFamily))) {
        QFont::insertSubstitution(font.family(), QString::fromLatin1(kEmojiFamily));
    }
    // Scintilla sizes a control character's cell by its mnemonic in this style's font (at the text's
    // size, which leaves a margin round the smaller mnemonic PaintMarks draws). In the CJK fonts
    // its blob reaches a pixel above the row, out of the cell that PaintMarks paints over, so the
    // mnemonics have a Latin font of their own (fonts-dejavu-core, which the set-up installs).
    Sci(SCI_STYLESETFONT, STYLE_CONTROLCHAR, reinterpret_cast<std::intptr_t>(kMnemonicFamily));
    Sci(SCI_STYLESETSIZEFRACTIONAL, STYLE_CONTROLCHAR,
        static_cast<std::intptr_t>(font.pointSizeF() * int{SC_FONT_SIZE_MULTIPLIER}));
    mnemonicPointSize_ = font.pointSizeF() * kMnemonicScale;
}

// Scintilla draws no selection of its own (neither colour is set); PaintMarks tints it.
void ExactTextView::LeaveSelectionToMarks() {
    Sci(SCI_SETSELFORE, 0, 0);
    Sci(SCI_SETSELBACK, 0, 0);
}

// QScintilla sets the selection colours from the palette again when the palette changes.
void ExactTextView::changeEvent(QEvent* e) {
    QsciScintilla::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) {
        LeaveSelectionToMarks();
    }
}

void ExactTextView::paintEvent(QPaintEvent* e) {
    QsciScintilla::paintEvent(e);
    PaintMarks(e->rect());
}

// Walks the rows on screen; each row's visible byte range is found from the viewport's edges, so a
// paragraph of megabytes costs no more than what is shown of it. On each row the selection's tint
// goes first, then the marks over it.
void ExactTextView::PaintMarks(const QRect& area) {
    QPainter painter(viewport());
    painter.setFont(font());
    const long length = Sci(SCI_GETLENGTH);
    const long lineCount = Sci(SCI_GETLINECOUNT);
    const int rowHeight = static_cast<int>(Sci(SCI_TEXTHEIGHT, 0));
    const int rows = static_cast<int>(Sci(SCI_LINESONSCREEN)) + 1;
    const int width = viewport()->width();
    const long selectionStart = Sci(SCI_GETSELECTIONSTART);
    const long selectionEnd = Sci(SCI_GETSELECTIONEND);
    const auto selected = [&](long pos) { return pos >= selectionStart && pos < selectionEnd; };
    if (rowHeight <= 0) {
        return;
    }
    for (int row = 0; row < rows; ++row) {
        const int top = row * rowHeight;
        if (top > area.bottom()) {
            break;
        }
        if (top + rowHeight < area.top()) {
            continue;
        }
        const long from = Sci(SCI_POSITIONFROMPOINT, 0, top + 1);
        if (Sci(SCI_POINTYFROMPOSITION, 0, from) != top) {
            break; // below the last line
        }
        const long to = std::min<long>(
            Sci(SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(width), top + 1) + 1, length);
        const long line = Sci(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(from));
        const long lineEnd = Sci(SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
        const long scanEnd = std::min(to, lineEnd);
        const long next =
            line + 1 < lineCount ? Sci(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line + 1)) : lineEnd;
        const bool lineEndShown = lineEnd >= from && lineEnd <= to && next > lineEnd;
        const auto xOf = [&](long pos) { return static_cast<int>(Sci(SCI_POINTXFROMPOSITION, 0, pos)); };
        QString lineEndMark;
        if (lineEndShown) {
            const auto* eol = reinterpret_cast<const char*>(
                Sci(SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(lineEnd), next - lineEnd));
            // A display break ends no line of the text: the row is marked as wrapped.
            lineEndMark =
                document_.Breaks().IsBreak(lineEnd) ? QString::fromUtf16(u"\u21AA") : LineEndMark(eol, next - lineEnd);
        }
        const int lineEndX = lineEndShown ? xOf(lineEnd) : 0;
        const QRect lineEndCell(lineEndX, top, painter.fontMetrics().horizontalAdvance(lineEndMark) + 2,
                                rowHeight);

        // The selection's part of this row, and the line end's cell when the selection goes past it.
        const long tintFrom = std::max(from, selectionStart);
        const long tintTo = std::min(scanEnd, selectionEnd);
        if (tintFrom < tintTo) {
            painter.fillRect(QRect(QPoint(xOf(tintFrom), top), QPoint(xOf(tintTo) - 1, top + rowHeight - 1)),
                             SelectionTint());
        }
        if (lineEndShown && selected(lineEnd)) {
            painter.fillRect(lineEndCell, SelectionTint());
        }

        const auto* bytes = reinterpret_cast<const char*>(
            Sci(SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(from), std::max<long>(scanEnd - from, 0)));
        for (long i = 0; i < scanEnd - from; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            const auto isSequence = [&](const char* sequence) {
                return i + 2 < scanEnd - from && bytes[i] == sequence[0] && bytes[i + 1] == sequence[1] &&
                       bytes[i + 2] == sequence[2];
            };
            const bool ideographicSpace = isSequence(kIdeographicSpace);
            const bool byteOrderMark = !ideographicSpace && isSequence(kByteOrderMark);
            if (!ideographicSpace && !byteOrderMark && !IsMarkedControl(c)) {
                continue;
            }
            const long pos = from + i;
            const int x0 = xOf(pos);
            const int x1 = xOf(pos + (ideographicSpace || byteOrderMark ? 3 : 1));
            const QRect cell(x0, top, std::max(x1 - x0, 1), rowHeight);
            const QColor colour = selected(pos) ? QuietSelected() : Quiet();
            if (ideographicSpace) {
                const int side = std::min(cell.width(), rowHeight) - 5;
                QRect square(0, 0, side, side);
                square.moveCenter(cell.center());
                painter.setPen(colour);
                painter.drawRect(square);
                i += 2;
            } else {
                // Scintilla draws a control character and U+FEFF as a black blob: paint it over. The
                // blob ends at a fraction of a pixel past the cell, so one column more is covered.
                const QRect blob = cell.adjusted(0, 0, 1, 0);
                painter.fillRect(blob, Qt::white);
                if (selected(pos)) {
                    painter.fillRect(blob, SelectionTint());
                }
                PaintMnemonic(painter, cell, byteOrderMark ? kByteOrderMarkMnemonic : kControlMnemonics[c],
                              mnemonicPointSize_, colour);
                i += byteOrderMark ? 2 : 0;
            }
        }
        if (lineEndShown) {
            painter.save();
            painter.setPen(selected(lineEnd) ? QuietSelected() : Quiet());
            if (document_.Breaks().IsBreak(lineEnd)) {
                // In the marks' Latin font: the text font's emoji fallback has a colour picture of it.
                QFont latin(QString::fromLatin1(kMnemonicFamily));
                latin.setPointSizeF(font().pointSizeF());
                painter.setFont(latin);
            }
            painter.drawText(lineEndCell.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, lineEndMark);
            painter.restore();
        }
    }
}

} // namespace trindle::platform
