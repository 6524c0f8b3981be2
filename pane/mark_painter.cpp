// The exact text widget's marks, painted row by row over what Scintilla painted.
#include "pane/mark_painter.h"

#include "pane/display_breaks.h"

#include <Qsci/qsciscintillabase.h>

#include <QPainter>

#include <algorithm>

namespace trindle::platform {
namespace {

// A mark inside the selection: the same grey, darker, so that it stands out from the tint.
QColor QuietSelected() { return QColor(0x50, 0x68, 0x88); }
// The selection: a clear blue, translucent so that the text under it stays as it is.
QColor SelectionTint() { return QColor(0x33, 0x8C, 0xFF, 0x60); }

// The mark of the line ending that starts at `eol` (at most two bytes of it are looked at).
QString LineEndMark(const char* eol, long size) {
    if (size >= 2 && eol[0] == '\r' && eol[1] == '\n')
        return QString::fromUtf16(u"\u21B5");
    if (size >= 1 && eol[0] == '\r')
        return QString::fromUtf16(u"\u2190");
    return QString::fromUtf16(u"\u2193");
}

constexpr char kIdeographicSpace[] = "\xE3\x80\x80";

bool IsMarkedControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\r' && c != '\n'; }

// What is marked at the start of `size` bytes.
enum class Mark { kNone, kFullWidthSpace, kByteOrderMark, kControl };

Mark MarkAt(const char* bytes, long size) {
    const auto isSequence = [&](const char* sequence) {
        return size > 2 && bytes[0] == sequence[0] && bytes[1] == sequence[1] && bytes[2] == sequence[2];
    };
    if (isSequence(kIdeographicSpace))
        return Mark::kFullWidthSpace;
    if (isSequence(MarkPainter::kByteOrderMark))
        return Mark::kByteOrderMark;
    return IsMarkedControl(static_cast<unsigned char>(bytes[0])) ? Mark::kControl : Mark::kNone;
}

// A control character's mark: its mnemonic in small letters inside a rounded outline, all in `colour`.
void PaintMnemonic(QPainter& painter, const QRect& cell, const char* mnemonicText, qreal pointSize,
                   const QColor& colour) {
    const QString mnemonic = QString::fromLatin1(mnemonicText);
    QFont small(QString::fromLatin1(MarkPainter::kMnemonicFamily));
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

// The full-width space's mark: a square outline in the middle of its cell.
void PaintSquare(QPainter& painter, const QRect& cell, int rowHeight, const QColor& colour) {
    const int side = std::min(cell.width(), rowHeight) - 5;
    QRect square(0, 0, side, side);
    square.moveCenter(cell.center());
    painter.setPen(colour);
    painter.drawRect(square);
}

} // namespace

long MarkPainter::Sci(unsigned int msg, std::uintptr_t wParam, std::intptr_t lParam) const {
    return editor_.SendScintilla(msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

int MarkPainter::XOf(long pos) const {
    return static_cast<int>(Sci(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
}

MarkPainter::Frame MarkPainter::FrameNow() const {
    return Frame{
        .length = Sci(QsciScintillaBase::SCI_GETLENGTH),
        .lineCount = Sci(QsciScintillaBase::SCI_GETLINECOUNT),
        .rowHeight = static_cast<int>(Sci(QsciScintillaBase::SCI_TEXTHEIGHT, 0)),
        .rows = static_cast<int>(Sci(QsciScintillaBase::SCI_LINESONSCREEN)) + 1,
        .width = editor_.viewport()->width(),
        .selectionStart = Sci(QsciScintillaBase::SCI_GETSELECTIONSTART),
        .selectionEnd = Sci(QsciScintillaBase::SCI_GETSELECTIONEND),
    };
}

// Walks the rows on screen; each row's visible byte range is found from the viewport's edges, so a
// paragraph of megabytes costs no more than what is shown of it. On each row the selection's tint
// goes first, then the marks over it.
void MarkPainter::Paint(const QRect& area) const {
    QPainter painter(editor_.viewport());
    painter.setFont(editor_.font());
    const Frame frame = FrameNow();
    if (frame.rowHeight <= 0)
        return;
    for (int index = 0; index < frame.rows; ++index) {
        const int top = index * frame.rowHeight;
        if (top > area.bottom())
            break;
        if (top + frame.rowHeight < area.top())
            continue;
        Row row;
        if (!FindRow(frame, top, painter, row))
            break;
        PaintTint(painter, frame, row);
        PaintCharacterMarks(painter, frame, row);
        if (row.lineEndShown)
            PaintLineEnd(painter, frame, row);
    }
}

bool MarkPainter::FindRow(const Frame& frame, int top, const QPainter& painter, Row& row) const {
    const long from = Sci(QsciScintillaBase::SCI_POSITIONFROMPOINT, 0, top + 1);
    if (Sci(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, from) != top)
        return false;
    const long to = std::min<long>(
        Sci(QsciScintillaBase::SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(frame.width), top + 1) + 1,
        frame.length);
    const long line = Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(from));
    const long lineEnd = Sci(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
    const long next = line + 1 < frame.lineCount ? Sci(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                                       static_cast<std::uintptr_t>(line + 1))
                                                 : lineEnd;
    row.top = top;
    row.from = from;
    row.scanEnd = std::min(to, lineEnd);
    row.lineEnd = lineEnd;
    row.lineEndShown = lineEnd >= from && lineEnd <= to && next > lineEnd;
    if (row.lineEndShown) {
        const auto* eol = reinterpret_cast<const char*>(Sci(
            QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(lineEnd), next - lineEnd));
        // A display break ends no line of the text: the row is marked as wrapped.
        row.lineEndMark =
            breaks_.IsBreak(lineEnd) ? QString::fromUtf16(u"\u21AA") : LineEndMark(eol, next - lineEnd);
    }
    const int lineEndX = row.lineEndShown ? XOf(lineEnd) : 0;
    row.lineEndCell =
        QRect(lineEndX, top, painter.fontMetrics().horizontalAdvance(row.lineEndMark) + 2, frame.rowHeight);
    return true;
}

// The selection's part of the row, and the line end's cell when the selection goes past it.
void MarkPainter::PaintTint(QPainter& painter, const Frame& frame, const Row& row) const {
    const long tintFrom = std::max(row.from, frame.selectionStart);
    const long tintTo = std::min(row.scanEnd, frame.selectionEnd);
    if (tintFrom < tintTo)
        painter.fillRect(
            QRect(QPoint(XOf(tintFrom), row.top), QPoint(XOf(tintTo) - 1, row.top + frame.rowHeight - 1)),
            SelectionTint());
    if (row.lineEndShown && frame.Selected(row.lineEnd))
        painter.fillRect(row.lineEndCell, SelectionTint());
}

void MarkPainter::PaintCharacterMarks(QPainter& painter, const Frame& frame, const Row& row) const {
    const long size = row.scanEnd - row.from;
    const auto* bytes =
        reinterpret_cast<const char*>(Sci(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                          static_cast<std::uintptr_t>(row.from), std::max<long>(size, 0)));
    for (long i = 0; i < size; ++i) {
        const Mark mark = MarkAt(bytes + i, size - i);
        if (mark == Mark::kNone)
            continue;
        const long pos = row.from + i;
        const int x0 = XOf(pos);
        const int x1 = XOf(pos + (mark == Mark::kControl ? 1 : 3));
        const QRect cell(x0, row.top, std::max(x1 - x0, 1), frame.rowHeight);
        const QColor colour = frame.Selected(pos) ? QuietSelected() : Quiet();
        if (mark == Mark::kFullWidthSpace) {
            PaintSquare(painter, cell, frame.rowHeight, colour);
        } else {
            // Scintilla draws a control character and U+FEFF as a black blob: paint it over. The
            // blob ends at a fraction of a pixel past the cell, so one column more is covered.
            const QRect blob = cell.adjusted(0, 0, 1, 0);
            painter.fillRect(blob, Qt::white);
            if (frame.Selected(pos))
                painter.fillRect(blob, SelectionTint());
            PaintMnemonic(painter, cell,
                          mark == Mark::kByteOrderMark
                              ? kByteOrderMarkMnemonic
                              : kControlMnemonics[static_cast<unsigned char>(bytes[i])],
                          mnemonicPointSize_, colour);
        }
        i += mark == Mark::kControl ? 0 : 2;
    }
}

void MarkPainter::PaintLineEnd(QPainter& painter, const Frame& frame, const Row& row) const {
    painter.save();
    painter.setPen(frame.Selected(row.lineEnd) ? QuietSelected() : Quiet());
    if (breaks_.IsBreak(row.lineEnd)) {
        // In the marks' Latin font: the text font's emoji fallback has a colour picture of it.
        QFont latin(QString::fromLatin1(kMnemonicFamily));
        latin.setPointSizeF(editor_.font().pointSizeF());
        painter.setFont(latin);
    }
    painter.drawText(row.lineEndCell.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, row.lineEndMark);
    painter.restore();
}

} // namespace trindle::platform
