// How the exact text widget draws its text. What the clean-up commands remove must be visible
// before a command runs, each kind distinct and none loud: spaces as dots and tabs as arrows in a
// light grey, the three line endings as Scintilla's small CR / LF marks, backspace, NUL and the
// full-width space as small marks of their own.
#include "platform/exact_text_edit.h"

#include "platform/japanese_font.h"

#include <QColor>

namespace trindle::platform {
namespace {

constexpr qreal kPointSize = 9.0;
// Marks are drawn in a smaller face than the text so that they stay in the background.
constexpr int kMarkPointSize = 6;

struct Representation {
    const char* utf8;
    const char* shown;
};

// Characters Scintilla would draw as nothing, or as a wide loud box: each gets a short mark.
constexpr Representation kRepresentations[] = {
    {"\xE3\x80\x80", "\xE2\x96\xA1"}, // U+3000 full-width space, shown as a white square
    {"\x08", "BS"},
};

QColor Quiet() { return QColor(0xB0, 0xB0, 0xB0); }

} // namespace

void ExactTextEdit::SetUpDisplay() {
    setFont(JapaneseMonospaceFont(kPointSize));
    setPaper(Qt::white);
    setColor(Qt::black);
    setMarginWidth(0, 0);
    setMarginWidth(1, 0);
    setMarginWidth(2, 0);
    setWrapMode(QsciScintilla::WrapNone);
    Sci(SCI_SETSCROLLWIDTHTRACKING, 1);
    Sci(SCI_SETSCROLLWIDTH, 1);

    Sci(SCI_SETVIEWWS, SCWS_VISIBLEALWAYS);
    Sci(SCI_SETWHITESPACESIZE, 2);
    Sci(SCI_SETWHITESPACEFORE, 1,
        static_cast<std::intptr_t>(Quiet().red() | Quiet().green() << 8 | Quiet().blue() << 16));
    Sci(SCI_SETTABDRAWMODE, SCTD_LONGARROW);
    Sci(SCI_SETVIEWEOL, 1);
    Sci(SCI_STYLESETSIZE, STYLE_CONTROLCHAR, kMarkPointSize);
    for (const Representation& r : kRepresentations) {
        Sci(SCI_SETREPRESENTATION, reinterpret_cast<std::uintptr_t>(r.utf8),
            reinterpret_cast<std::intptr_t>(r.shown));
    }
}

} // namespace trindle::platform
