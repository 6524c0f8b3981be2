// The marks the exact text widget paints over what Scintilla painted. What the clean-up commands
// remove must be visible before a command runs, each kind distinct and none loud. Scintilla draws
// spaces as dots and tabs as arrows, in a light grey; its own marks for line endings and control
// characters are black boxes, so the widget draws those marks itself, in the same grey: CR LF as
// "↵", a lone CR as "←", a lone LF as "↓", a display break (a long line cut for display) as "↪", the
// full-width space as a square outline and a control character as its mnemonic in a rounded outline
// ("BS" for backspace, "NUL" for NUL), the way code editors show them, and U+FEFF likewise as
// "FEFF"; the fonts carry these letters, where none carries the Control Pictures block.
//
// The selection is drawn here too, as one translucent blue over the text and its marks, whether or
// not the widget's window is active: Scintilla draws it in a pale grey whenever the widget does not
// own the X selection (which the search dialog's boxes take), and paints over the marks inside it.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <cstdint>

class QPainter;
class QsciScintillaBase;

namespace trindle::platform {

class DisplayBreaks;

class MarkPainter {
public:
    // The grey of every mark, Scintilla's own dots and arrows included.
    static QColor Quiet() { return QColor(0xA8, 0xA8, 0xA8); }
    // The marks' Latin font, which the control characters' cells are sized by.
    static constexpr char kMnemonicFamily[] = "DejaVu Sans Mono";
    // U+FEFF in UTF-8, and the code it is shown as.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    static constexpr char kByteOrderMarkMnemonic[] = "FEFF";
    // The C0 control characters' mnemonics, as Scintilla names them (it leaves their cells that wide).
    static constexpr const char* kControlMnemonics[0x20] = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
        "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
        "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
    };

    MarkPainter(QsciScintillaBase& editor, const DisplayBreaks& breaks) : editor_(editor), breaks_(breaks) {}

    // A control character's mnemonic is drawn at this size.
    void SetMnemonicPointSize(qreal size) { mnemonicPointSize_ = size; }

    // Paints the marks and the selection's tint over `area` of the editor's viewport.
    void Paint(const QRect& area) const;

private:
    // What the whole paint looks at once.
    struct Frame {
        long length;
        long lineCount;
        int rowHeight;
        int rows;
        int width;
        long selectionStart;
        long selectionEnd;
        bool Selected(long pos) const { return pos >= selectionStart && pos < selectionEnd; }
    };
    // One row on screen: its visible bytes [from, scanEnd) and the end of its line, where shown.
    struct Row {
        int top;
        long from;
        long scanEnd;
        long lineEnd;
        bool lineEndShown;
        QString lineEndMark;
        QRect lineEndCell;
    };

    long Sci(unsigned int msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
    int XOf(long pos) const;
    Frame FrameNow() const;
    // False below the last line.
    bool FindRow(const Frame& frame, int top, const QPainter& painter, Row& row) const;
    void PaintTint(QPainter& painter, const Frame& frame, const Row& row) const;
    void PaintCharacterMarks(QPainter& painter, const Frame& frame, const Row& row) const;
    void PaintLineEnd(QPainter& painter, const Frame& frame, const Row& row) const;

    QsciScintillaBase& editor_;
    const DisplayBreaks& breaks_;
    qreal mnemonicPointSize_ = 0;
};

} // namespace trindle::platform
