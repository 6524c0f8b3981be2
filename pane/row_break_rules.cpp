#include "pane/row_break_rules.h"

#include "engine/utf8_bytes.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>

namespace trindle::platform {
namespace {

using engine::utf8::DecodeAt;
using engine::utf8::IsContinuation;
using engine::utf8::kReplacement;

constexpr char32_t kJoiner = 0x200D;
// How far back a decision looks for the character before a run of spaces or marks, and how much
// of the text round a row's end ICU is given, in bytes.
constexpr int kMostStepsBack = 64;
constexpr std::int64_t kContextBefore = 128;
constexpr std::int64_t kContextAfter = 64;

bool IsLineEnd(unsigned char b) { return b == '\r' || b == '\n'; }

char32_t DecodeAt(const unsigned char* bytes, std::int64_t at, std::int64_t to) {
    if (bytes[at] < 0x80)
        return bytes[at];
    int length = 1;
    return DecodeAt(bytes + at, to - at, length);
}

// The start of the character that ends at `at` (> floor): one U+FFFD byte where the bytes before
// `at` end no well-formed sequence.
std::int64_t PreviousStart(const unsigned char* bytes, std::int64_t floor, std::int64_t at) {
    std::int64_t q = at - 1;
    if (bytes[q] < 0x80)
        return q;
    while (q > floor && at - q < 4 && IsContinuation(bytes[q]))
        --q;
    int length = 1;
    DecodeAt(bytes + q, at - q, length);
    return q + length == at ? q : at - 1;
}

// The line break classes of the Basic Multilingual Plane, set once the tables below are made (which
// every RowBreakRules waits for before it reads them).
const std::uint8_t* lineBreakClasses = nullptr;

// The classes of the Basic Multilingual Plane and whether each extends a cluster, made once.
struct Tables {
    std::array<std::uint8_t, 0x10000> lineBreak{};
    std::array<std::uint8_t, 0x10000> extends{};
    Tables() {
        for (char32_t c = 0; c < 0x10000; ++c) {
            lineBreak[c] = static_cast<std::uint8_t>(u_getIntPropertyValue(UChar32(c), UCHAR_LINE_BREAK));
            const auto cluster = u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
            extends[c] = cluster == U_GCB_EXTEND || cluster == U_GCB_ZWJ || cluster == U_GCB_SPACING_MARK
                             ? RowBreakRules::kExtends
                         : cluster == U_GCB_L || cluster == U_GCB_V || cluster == U_GCB_T ||
                                 cluster == U_GCB_LV || cluster == U_GCB_LVT
                             ? RowBreakRules::kHangul
                         : cluster == U_GCB_PREPEND ? RowBreakRules::kPrepend
                                                    : 0;
        }
        lineBreakClasses = lineBreak.data();
    }
};

const Tables& TheTables() {
    static const Tables tables;
    return tables;
}

int ClassOf(char32_t c) {
    return c < 0x10000 ? lineBreakClasses[c] : u_getIntPropertyValue(UChar32(c), UCHAR_LINE_BREAK);
}

// Characters that no mark joins (control characters and the separators Scintilla shows as blobs).
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) ||
           (c > 0xFF && u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_CONTROL);
}

bool IsRegional(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Conjoining jamo and syllables that make one syllable block: a leading consonant before another,
// a vowel or a syllable; a vowel or an open syllable before a vowel or a trailing consonant; a
// closed syllable or a trailing consonant before a trailing consonant.
bool HangulJoins(char32_t before, char32_t c) {
    if (before < 0x1100 || c < 0x1100)
        return false;
    const auto first = u_getIntPropertyValue(UChar32(before), UCHAR_GRAPHEME_CLUSTER_BREAK);
    const auto second = u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    switch (first) {
    case U_GCB_L:
        return second == U_GCB_L || second == U_GCB_V || second == U_GCB_LV || second == U_GCB_LVT;
    case U_GCB_V:
    case U_GCB_LV:
        return second == U_GCB_V || second == U_GCB_T;
    case U_GCB_T:
    case U_GCB_LVT:
        return second == U_GCB_T;
    default:
        return false;
    }
}
bool IsPictographic(char32_t c) {
    return c >= 0xA9 && u_hasBinaryProperty(UChar32(c), UCHAR_EXTENDED_PICTOGRAPHIC);
}
bool IsWide(char32_t c) {
    const auto width = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_FULLWIDTH || width == U_EA_WIDE || width == U_EA_HALFWIDTH;
}

// The classes the rules below decide alone; -1 for the start of the line.
constexpr int kLineStart = -1;
constexpr std::uint64_t Bit(int c) { return std::uint64_t{1} << c; }
constexpr std::uint64_t kDecided =
    Bit(U_LB_ALPHABETIC) | Bit(U_LB_NUMERIC) | Bit(U_LB_IDEOGRAPHIC) | Bit(U_LB_CLOSE_PUNCTUATION) |
    Bit(U_LB_CLOSE_PARENTHESIS) | Bit(U_LB_OPEN_PUNCTUATION) | Bit(U_LB_EXCLAMATION) |
    Bit(U_LB_INFIX_NUMERIC) | Bit(U_LB_NONSTARTER) | Bit(U_LB_QUOTATION) | Bit(U_LB_BREAK_AFTER) |
    Bit(U_LB_HYPHEN) | Bit(U_LB_BREAK_SYMBOLS) | Bit(U_LB_INSEPARABLE);
// Classes no break goes before, even after spaces, and those no break goes before otherwise.
constexpr std::uint64_t kNeverBefore = Bit(U_LB_CLOSE_PUNCTUATION) | Bit(U_LB_CLOSE_PARENTHESIS) |
                                       Bit(U_LB_EXCLAMATION) | Bit(U_LB_INFIX_NUMERIC) |
                                       Bit(U_LB_BREAK_SYMBOLS);
constexpr std::uint64_t kNotBefore = kNeverBefore | Bit(U_LB_BREAK_AFTER) | Bit(U_LB_HYPHEN) |
                                     Bit(U_LB_NONSTARTER) | Bit(U_LB_INSEPARABLE) | Bit(U_LB_QUOTATION);

// The class the rules work with: ambiguous, surrogate and unknown characters as letters, and the
// small kana and the prolonged sound mark as nonstarters (the strict Japanese rules).
int Resolved(int c) {
    switch (c) {
    case U_LB_AMBIGUOUS:
    case U_LB_SURROGATE:
    case U_LB_UNKNOWN:
        return U_LB_ALPHABETIC;
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
        return U_LB_NONSTARTER;
    default:
        return c;
    }
}

bool IsMark(int c) { return c == U_LB_COMBINING_MARK || c == U_LB_ZWJ; }
bool IsLetterOrDigit(int c) { return c == U_LB_ALPHABETIC || c == U_LB_NUMERIC; }

} // namespace

RowBreakRules::RowBreakRules() : extends_(TheTables().extends.data()) {}
RowBreakRules::~RowBreakRules() {
    if (iterator_ != nullptr)
        ubrk_close(iterator_);
}

bool RowBreakRules::Prepends(char32_t c) {
    if (c < 0x600)
        return false;
    if (c < 0x10000)
        return TheTables().extends[c] == kPrepend;
    return c >= 0x11000 && c < 0x12000 &&
           u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND;
}

bool RowBreakRules::Extends(char32_t c) {
    if (c < 0x300)
        return false;
    if (c < 0x10000)
        return TheTables().extends[c] == kExtends;
    const auto cluster = u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return cluster == U_GCB_EXTEND || cluster == U_GCB_ZWJ || cluster == U_GCB_SPACING_MARK;
}

std::int64_t RowBreakRules::ClusterEnd(const unsigned char* bytes, std::int64_t at, std::int64_t to) {
    int length = 1;
    char32_t before = DecodeAt(bytes + at, to - at, length);
    const bool regional = IsRegional(before);
    std::int64_t end = at + length;
    if (end < to && bytes[end] >= 0xCC && IsControl(before))
        return end;
    for (bool prepends = Prepends(before); end < to && (bytes[end] >= 0xCC || prepends);) {
        const char32_t c = DecodeAt(bytes + end, to - end, length);
        // Marks and joiners; a pictograph after a joiner (an emoji sequence); the second of a flag's
        // two regional indicators; the jamo of one syllable block; whatever follows a prefixed
        // sign (an Arabic number sign, a Malayalam dot reph) but a control character.
        if (!Extends(c) && !(before == kJoiner && IsPictographic(c)) &&
            !(regional && end == at + 4 && IsRegional(c)) && !HangulJoins(before, c) &&
            !(prepends && !IsControl(c))) {
            break;
        }
        before = c;
        prepends = Prepends(c);
        end += length;
    }
    return end;
}

bool RowBreakRules::StartsCluster(const unsigned char* bytes, std::int64_t lineStart, std::int64_t at,
                                  std::int64_t to) {
    if (at <= lineStart || (bytes[at] < 0x80 && bytes[at - 1] < 0x80))
        return true;
    const char32_t c = DecodeAt(bytes, at, to);
    const char32_t previous = DecodeAt(bytes, PreviousStart(bytes, lineStart, at), to);
    if (Prepends(previous) && !IsControl(c))
        return false;
    if (bytes[at] < 0x80)
        return true;
    if (Extends(c))
        return IsControl(previous);
    if (HangulJoins(previous, c))
        return false;
    const bool regional = IsRegional(c);
    if (!regional) {
        // A pictograph after a joiner (U+200D) goes on its emoji sequence.
        return !(at - lineStart >= 3 && bytes[at - 3] == 0xE2 && bytes[at - 2] == 0x80 &&
                 bytes[at - 1] == 0x8D && IsPictographic(c));
    }
    std::int64_t p = PreviousStart(bytes, lineStart, at);
    // A flag is a pair: an odd number of regional indicators before this one makes it a second.
    int before = 0;
    for (; before < kMostStepsBack && IsRegional(DecodeAt(bytes, p, to)); ++before) {
        if (p <= lineStart) {
            ++before;
            break;
        }
        p = PreviousStart(bytes, lineStart, p);
    }
    return before % 2 == 0;
}

namespace {

// The character before a decision's place, read back from `p`: `previous` and its class `before`.
struct Before {
    std::int64_t p;
    char32_t previous;
    int before;
};

// Marks take the class of the character they follow: `back` is moved back past them. False where
// that cannot be told from the classes alone.
bool PastMarks(const unsigned char* bytes, std::int64_t lineStart, std::int64_t to, Before& back) {
    for (int steps = 0; IsMark(back.before); ++steps) {
        if (back.p <= lineStart || steps == kMostStepsBack)
            return false;
        back.p = PreviousStart(bytes, lineStart, back.p);
        back.previous = DecodeAt(bytes, back.p, to);
        back.before = ClassOf(back.previous);
        if (back.before == U_LB_SPACE || back.before == U_LB_ZWSPACE)
            return false;
    }
    return true;
}

// Spaces (`back` is one) moved back past to what they follow, kLineStart where nothing does. False
// where that cannot be told from the classes alone.
bool PastSpaces(const unsigned char* bytes, std::int64_t lineStart, std::int64_t to, Before& back) {
    for (int steps = 0; back.before == U_LB_SPACE; ++steps) {
        if (back.p <= lineStart) {
            back.before = kLineStart;
            break;
        }
        if (steps == kMostStepsBack)
            return false;
        back.p = PreviousStart(bytes, lineStart, back.p);
        back.previous = DecodeAt(bytes, back.p, to);
        back.before = ClassOf(back.previous);
    }
    return !IsMark(back.before);
}

// After spaces a row may start but before closing punctuation, and not after an opening bracket, a
// quote before an opening bracket, or closing punctuation before a nonstarter.
bool NoBreakAfterSpaces(int before, int after) {
    return (kNeverBefore & Bit(after)) != 0 || before == U_LB_OPEN_PUNCTUATION ||
           (before == U_LB_QUOTATION && after == U_LB_OPEN_PUNCTUATION) ||
           ((before == U_LB_CLOSE_PUNCTUATION || before == U_LB_CLOSE_PARENTHESIS) &&
            after == U_LB_NONSTARTER);
}

// Whether no row starts between `previous` and `next` (of the resolved, decided classes `before`
// and `after`) with nothing between them.
bool NoBreakBetween(int before, int after, char32_t previous, char32_t next) {
    if ((kNotBefore & Bit(after)) != 0 || before == U_LB_OPEN_PUNCTUATION || before == U_LB_QUOTATION)
        return true;
    // Numbers: a sign or a separator before a digit.
    if (after == U_LB_NUMERIC && (before == U_LB_INFIX_NUMERIC || before == U_LB_HYPHEN))
        return true;
    if (IsLetterOrDigit(before) && IsLetterOrDigit(after))
        return true;
    if (before == U_LB_INFIX_NUMERIC && after == U_LB_ALPHABETIC)
        return true;
    // Brackets that are not wide hold on to the letters and digits inside them.
    if (IsLetterOrDigit(before) && after == U_LB_OPEN_PUNCTUATION && !IsWide(next))
        return true;
    return before == U_LB_CLOSE_PARENTHESIS && IsLetterOrDigit(after) && !IsWide(previous);
}

} // namespace

// Whether a row may start at `at` (a cluster's start inside its line), from the classes round it.
RowBreakRules::Verdict RowBreakRules::Decide(const unsigned char* bytes, std::int64_t lineStart,
                                             std::int64_t at, std::int64_t to) {
    const char32_t next = DecodeAt(bytes, at, to);
    int after = ClassOf(next);
    Before back{PreviousStart(bytes, lineStart, at), 0, 0};
    back.previous = DecodeAt(bytes, back.p, to);
    back.before = ClassOf(back.previous);
    // A joiner holds on to what follows; a mark (a control character too) to what it follows.
    if (back.previous == kJoiner)
        return Verdict::kNo;
    if (IsMark(after))
        return back.before == U_LB_SPACE || back.before == U_LB_ZWSPACE ? Verdict::kAsk : Verdict::kNo;
    if (!PastMarks(bytes, lineStart, to, back))
        return Verdict::kAsk;
    const bool spaces = back.before == U_LB_SPACE;
    if (spaces && !PastSpaces(bytes, lineStart, to, back))
        return Verdict::kAsk;
    after = Resolved(after);
    const int before = back.before == kLineStart ? kLineStart : Resolved(back.before);
    if ((kDecided & Bit(after)) == 0 || (before != kLineStart && (kDecided & Bit(before)) == 0))
        return Verdict::kAsk;
    if (spaces)
        return NoBreakAfterSpaces(before, after) ? Verdict::kNo : Verdict::kYes;
    if (before == kLineStart)
        return Verdict::kYes;
    // After a slash, whether a row may start before a digit depends on what came before.
    if (after == U_LB_NUMERIC && before == U_LB_BREAK_SYMBOLS)
        return Verdict::kAsk;
    return NoBreakBetween(before, after, back.previous, next) ? Verdict::kNo : Verdict::kYes;
}

std::int64_t RowBreakRules::LastBreak(const unsigned char* bytes, std::int64_t lineStart,
                                      std::int64_t rowStart, std::int64_t at, std::int64_t to) {
    for (std::int64_t p = at; p > rowStart;) {
        switch (Decide(bytes, lineStart, p, to)) {
        case Verdict::kYes:
            return p;
        case Verdict::kAsk:
            return Ask(bytes, lineStart, rowStart, at, to, true);
        case Verdict::kNo:
            break;
        }
        do {
            p = PreviousStart(bytes, lineStart, p);
        } while (p > rowStart && !StartsCluster(bytes, lineStart, p, to));
    }
    return -1;
}

std::int64_t RowBreakRules::NextBreak(const unsigned char* bytes, std::int64_t lineStart, std::int64_t at,
                                      std::int64_t to) {
    std::int64_t p = at;
    while (p < to) {
        if (p <= lineStart)
            return p;
        if (StartsCluster(bytes, lineStart, p, to)) {
            switch (Decide(bytes, lineStart, p, to)) {
            case Verdict::kYes:
                return p;
            case Verdict::kAsk:
                return Ask(bytes, lineStart, p, p, to, false);
            case Verdict::kNo:
                break;
            }
        }
        int length = 1;
        DecodeAt(bytes + p, to - p, length);
        p += length;
    }
    return std::min(p, to);
}

// ICU's iterator over a window of the line round `at`, which it reads as UTF-8 where it lies.
std::int64_t RowBreakRules::Ask(const unsigned char* bytes, std::int64_t lineStart, std::int64_t rowStart,
                                std::int64_t at, std::int64_t to, bool last) {
    std::int64_t from = std::max(lineStart, rowStart - kContextBefore);
    while (from < rowStart && IsContinuation(bytes[from]))
        ++from;
    std::int64_t end = std::min(to, at + kContextAfter);
    for (std::int64_t i = at; i < end; ++i) {
        if (IsLineEnd(bytes[i])) {
            end = i;
            break;
        }
    }
    while (end < to && IsContinuation(bytes[end]))
        ++end;
    UErrorCode status = U_ZERO_ERROR;
    if (iterator_ == nullptr) {
        iterator_ = ubrk_open(UBRK_LINE, "ja@lb=strict", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            iterator_ = nullptr;
            return last ? -1 : at;
        }
    }
    UText text = UTEXT_INITIALIZER;
    utext_openUTF8(&text, reinterpret_cast<const char*>(bytes + from), end - from, &status);
    ubrk_setUText(iterator_, &text, &status);
    std::int64_t found = last ? -1 : end;
    // ICU moves an offset inside a character to that character's start, so `at` itself is asked
    // first and then the boundaries before or after it.
    const auto at32 = static_cast<std::int32_t>(at - from);
    const auto allowed = [&](std::int32_t b) { return StartsCluster(bytes, lineStart, from + b, to); };
    if (U_SUCCESS(status)) {
        if (ubrk_isBoundary(iterator_, at32) != 0 && allowed(at32)) {
            found = at;
        } else if (last) {
            for (std::int32_t b = ubrk_preceding(iterator_, at32); b != UBRK_DONE && from + b > rowStart;
                 b = ubrk_preceding(iterator_, b)) {
                if (allowed(b)) {
                    found = from + b;
                    break;
                }
            }
        } else {
            for (std::int32_t b = ubrk_following(iterator_, at32); b != UBRK_DONE && from + b < end;
                 b = ubrk_following(iterator_, b)) {
                if (allowed(b)) {
                    found = from + b;
                    break;
                }
            }
        }
    }
    // The iterator keeps a shallow copy of the window, used only here after it is given a new one.
    utext_close(&text);
    return found;
}

} // namespace trindle::platform
