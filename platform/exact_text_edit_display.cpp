// How the exact text widget draws its text. What the clean-up commands remove must be visible
// before a command runs, each kind distinct and none loud. Scintilla draws spaces as dots and tabs
// as arrows, in a light grey; its own marks for line endings and control characters are black
// boxes, so the widget draws those marks itself, in the same grey, over what Scintilla painted:
// CR LF as "↵", a lone CR as "←", a lone LF as "↓", the full-width space as a square outline and a
// control character as its control picture ("␈" for backspace, "␀" for NUL).
#include "platform/exact_text_edit.h"

#include "platform/japanese_font.h"

#include <QColor>
#include <QPaintEvent>
#include <QPainter>

namespace trindle::platform {
namespace {

constexpr qreal kPointSize = 9.0;

QColor Quiet() { return QColor(0xA8, 0xA8, 0xA8); }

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

bool IsMarkedControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\r' && c != '\n'; }

} // namespace

void ExactTextEdit::SetUpDisplay() {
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
    // Line endings and control characters: Scintilla leaves room (a space's width for a control
    // character) and draws nothing; PaintMarks draws the marks.
    Sci(SCI_SETVIEWEOL, 0);
    Sci(SCI_SETCONTROLCHARSYMBOL, ' ');
}

void ExactTextEdit::paintEvent(QPaintEvent* e) {
    QsciScintilla::paintEvent(e);
    PaintMarks(e->rect());
}

// Walks the rows on screen; each row's visible byte range is found from the viewport's edges, so a
// paragraph of megabytes costs no more than what is shown of it.
void ExactTextEdit::PaintMarks(const QRect& area) {
    QPainter painter(viewport());
    painter.setPen(Quiet());
    painter.setFont(font());
    const long length = Sci(SCI_GETLENGTH);
    const long lineCount = Sci(SCI_GETLINECOUNT);
    const int rowHeight = static_cast<int>(Sci(SCI_TEXTHEIGHT, 0));
    const int rows = static_cast<int>(Sci(SCI_LINESONSCREEN)) + 1;
    const int width = viewport()->width();
    const long selectionStart = Sci(SCI_GETSELECTIONSTART);
    const long selectionEnd = Sci(SCI_GETSELECTIONEND);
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
        const auto* bytes = reinterpret_cast<const char*>(
            Sci(SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(from), std::max<long>(scanEnd - from, 0)));
        const QRect rowRect(0, top, width, rowHeight);
        for (long i = 0; i < scanEnd - from; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            const bool ideographicSpace = c == 0xE3 && i + 2 < scanEnd - from &&
                                          static_cast<unsigned char>(bytes[i + 1]) == 0x80 &&
                                          static_cast<unsigned char>(bytes[i + 2]) == 0x80;
            if (!ideographicSpace && !IsMarkedControl(c)) {
                continue;
            }
            const long pos = from + i;
            const int x0 = static_cast<int>(Sci(SCI_POINTXFROMPOSITION, 0, pos));
            const int x1 = static_cast<int>(Sci(SCI_POINTXFROMPOSITION, 0, pos + (ideographicSpace ? 3 : 1)));
            const QRect cell(x0, top, std::max(x1 - x0, 1), rowHeight);
            if (ideographicSpace) {
                const int side = std::min(cell.width(), rowHeight) - 5;
                QRect square(0, 0, side, side);
                square.moveCenter(cell.center());
                painter.drawRect(square);
                i += 2;
            } else {
                // Scintilla fills a control character's cell with the text colour: paint it over.
                const bool selected = pos >= selectionStart && pos < selectionEnd;
                painter.fillRect(cell, selected ? palette().color(QPalette::Highlight) : QColor(Qt::white));
                painter.drawText(cell, Qt::AlignCenter, QString(QChar(0x2400 + c)));
            }
        }
        if (lineEnd >= from && lineEnd <= to && line + 1 <= lineCount) {
            const long next = line + 1 < lineCount
                                  ? Sci(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line + 1))
                                  : lineEnd;
            if (next > lineEnd) {
                const auto* eol = reinterpret_cast<const char*>(
                    Sci(SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(lineEnd), next - lineEnd));
                const int x = static_cast<int>(Sci(SCI_POINTXFROMPOSITION, 0, lineEnd));
                painter.drawText(QRect(x + 1, top, rowHeight * 2, rowHeight),
                                 Qt::AlignLeft | Qt::AlignVCenter, LineEndMark(eol, next - lineEnd));
            }
        }
    }
}

} // namespace trindle::platform
