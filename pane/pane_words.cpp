/*
 * Finds word edges by walking the document one character at a time and comparing classes. The
 * public calls pick a class and hand it to Run, which steps with At or Before and hops over
 * display breaks; those decode UTF-8 from Byte, which keeps a window pointing into the editor's
 * own buffer. The length is read once, in the constructor, and the window stays between calls, so
 * an object serves only while the text is unchanged.
 */
#include "pane/pane_words.h"

#include "pane/display_breaks.h"

#include "engine/utf8_bytes.h"

#include <Qsci/qsciscintillabase.h>

#include <QChar>

#include <algorithm>

namespace trindle::platform {
namespace {

constexpr std::int64_t kWindowBytes = 4096;

using engine::utf8::IsContinuation;

} // namespace

// Scintilla's classes: in ASCII, CR and LF end lines, other controls and the space are spaces,
// letters, digits and "_" make words and everything else is punctuation; beyond ASCII the Unicode
// category decides.
PaneWords::Class PaneWords::ClassOf(char32_t c) {
    if (c < 0x80) {
        if (c == '\r' || c == '\n')
            return Class::kLineEnd;
        // DEL (0x7F) is not caught here and ends up as punctuation.
        if (c < 0x20 || c == ' ')
            return Class::kSpace;
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        return alnum || c == '_' ? Class::kWord : Class::kPunctuation;
    }
    switch (QChar::category(c)) {
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return Class::kLineEnd;
    case QChar::Separator_Space:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return Class::kSpace;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return Class::kWord;
    // Symbols land here beside the punctuation proper: "€" is not part of a word.
    default:
        return Class::kPunctuation;
    }
}

PaneWords::PaneWords(const QsciScintillaBase& editor, const DisplayBreaks& breaks)
    : editor_(editor), breaks_(breaks), length_(editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)) {}

unsigned char PaneWords::Byte(std::int64_t pos) const {
    // `pos` must lie inside the text. The window is centred on it, so that a walk either way goes
    // on without a new fetch: 10000 gives [7952, 12048).
    if (pos < windowFrom_ || pos >= windowTo_) {
        windowFrom_ = std::max<std::int64_t>(0, pos - kWindowBytes / 2);
        windowTo_ = std::min(length_, windowFrom_ + kWindowBytes);
        window_ = reinterpret_cast<const char*>(editor_.SendScintilla(
            QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(windowFrom_),
            static_cast<long>(windowTo_ - windowFrom_)));
    }
    return static_cast<unsigned char>(window_[pos - windowFrom_]);
}

// A byte that starts no well-formed sequence is a character of its own, as Scintilla takes it.
PaneWords::Char PaneWords::At(std::int64_t pos) const {
    if (pos < 0 || pos >= length_)
        return {0, 0};
    const unsigned char lead = Byte(pos);
    const int bytes = engine::utf8::LeadOf(lead).length;
    // Keeps the lead's payload bits: for E3 81 82 the mask is 0x0F, which leaves 3, and the loop
    // makes it 0xC1 and then U+3042.
    char32_t c = lead & (0x7Fu >> bytes);
    if (bytes <= 1 || pos + bytes > length_)
        return {lead, 1};
    for (int k = 1; k < bytes; ++k) {
        const unsigned char b = Byte(pos + k);
        if (!IsContinuation(b))
            return {lead, 1};
        c = (c << 6) | (b & 0x3F);
    }
    return {c, bytes};
}

PaneWords::Char PaneWords::Before(std::int64_t pos) const {
    if (pos <= 0)
        return {0, 0};
    std::int64_t start = pos - 1;
    // Looks at four bytes at most, the longest sequence. What is found must end exactly at `pos`:
    // in "a" and a stray 0x82, At reads "a" as one byte, which falls short, so 0x82 stands alone.
    while (start > 0 && pos - start < 4 && IsContinuation(Byte(start)))
        --start;
    const Char c = At(start);
    if (start + c.bytes == pos)
        return c;
    return {Byte(pos - 1), 1};
}

std::int64_t PaneWords::SkipBreakForward(std::int64_t pos) const {
    return breaks_.IsBreak(pos) ? pos + 1 : pos;
}

std::int64_t PaneWords::SkipBreakBack(std::int64_t pos) const {
    return pos > 0 && breaks_.IsBreak(pos - 1) ? pos - 1 : pos;
}

PaneWords::Class PaneWords::ClassAfter(std::int64_t pos) const {
    const std::int64_t at = SkipBreakForward(pos);
    return at >= length_ ? Class::kLineEnd : ClassOf(At(at).c);
}

PaneWords::Class PaneWords::ClassBefore(std::int64_t pos) const {
    const std::int64_t at = SkipBreakBack(pos);
    return at <= 0 ? Class::kLineEnd : ClassOf(Before(at).c);
}

std::int64_t PaneWords::Run(std::int64_t pos, int delta, Class cls) const {
    if (delta > 0) {
        for (;;) {
            const std::int64_t at = SkipBreakForward(pos);
            const Char c = At(at);
            // The byte count is tested first because c is 0 past the end, which ClassOf calls a
            // space: a run of spaces would never stop there.
            if (c.bytes == 0 || ClassOf(c.c) != cls)
                return pos;
            // `pos` crosses a break only together with a matching character behind it.
            pos = at + c.bytes;
        }
    }
    for (;;) {
        const std::int64_t at = SkipBreakBack(pos);
        const Char c = Before(at);
        if (c.bytes == 0 || ClassOf(c.c) != cls)
            return pos;
        pos = at - c.bytes;
    }
}

std::int64_t PaneWords::RunEdge(std::int64_t pos, int delta) const {
    return Run(pos, delta, delta > 0 ? ClassAfter(pos) : ClassBefore(pos));
}

std::int64_t PaneWords::NextWordStart(std::int64_t pos, int delta) const {
    if (delta > 0) {
        if (SkipBreakForward(pos) < length_) {
            // In "foo  bar" from 0, the first run ends at 3 and the second at 5.
            pos = Run(pos, 1, ClassAfter(pos));
            pos = Run(pos, 1, Class::kSpace);
        }
    } else {
        pos = Run(pos, -1, Class::kSpace);
        if (SkipBreakBack(pos) > 0)
            pos = Run(pos, -1, ClassBefore(pos));
    }
    // A forward run stops in front of a break, a backward one already behind it.
    return breaks_.IsBreak(pos) ? pos + 1 : pos;
}

} // namespace trindle::platform
