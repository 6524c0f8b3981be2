// Where a row of the pane may end and what it must keep whole, for the row planner (row_planner.h):
// Unicode's line breaking rules in their strict Japanese form (no row starts with closing
// punctuation, "。", "、", a small kana or a prolonged sound mark; none ends with an opening bracket),
// and the grapheme clusters (a letter with its marks, an emoji sequence, a flag) that no row splits.
//
// A break is decided from the characters around it where they are of the common classes (letters,
// digits, ideographs, kana, spaces, tabs and the punctuation of Latin and Japanese text), from a
// table made once from ICU's properties; where any other class takes part (numbers with currency
// signs, Hangul, scripts broken by dictionary, emoji sequences, ...) ICU's own line break iterator
// decides over a window round the row's end. Both read the bytes only, so any number of threads
// may ask at once.
#pragma once

#include <cstdint>

struct UBreakIterator;

namespace trindle::platform {

class RowBreakRules {
public:
    RowBreakRules();
    ~RowBreakRules();
    RowBreakRules(const RowBreakRules&) = delete;
    RowBreakRules& operator=(const RowBreakRules&) = delete;

    // The end of the grapheme cluster that starts at `at` (a character's start), at most `to`.
    static std::int64_t ClusterEnd(const unsigned char* bytes, std::int64_t at, std::int64_t to);
    // Whether `at` (a character's start in [lineStart, to)) starts a grapheme cluster.
    static bool StartsCluster(const unsigned char* bytes, std::int64_t lineStart, std::int64_t at,
                              std::int64_t to);
    // Whether the character `c` is drawn with the one before it (a mark, a joiner, a selector).
    static bool Extends(char32_t c);
    // Whether the character `c` is drawn with the one after it (a prefixed sign: Prepend).
    static bool Prepends(char32_t c);
    // What the table of the Basic Multilingual Plane says of a character: it extends the cluster
    // before it; it may, by the jamo before it; it joins the one after it.
    static constexpr std::uint8_t kExtends = 1;
    static constexpr std::uint8_t kHangul = 2;
    static constexpr std::uint8_t kPrepend = 3;
    // Whether the character whose bytes start at `p` (a lead byte of 0xCC or more: U+0300 on) may
    // join the cluster before it, from its bytes: exact in the Basic Multilingual Plane but for the
    // jamo and syllables of Hangul, which depend on the one before, and true for every other, which
    // ClusterEnd then decides.
    bool MayExtend(const unsigned char* p, std::int64_t left) const {
        const unsigned lead = p[0];
        if (lead < 0xE0)
            return left >= 2 && extends_[(lead & 0x1Fu) << 6 | (p[1] & 0x3Fu)] == kExtends;
        if (lead < 0xF0) {
            const std::uint8_t kind =
                left >= 3 ? extends_[(lead & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu)] : 0;
            return kind == kExtends || kind == kHangul;
        }
        return true;
    }
    // Whether the character `c` (U+0080 on) joins the one after it, from the table.
    bool PrependsFast(char32_t c) const { return c < 0x10000 ? extends_[c] == kPrepend : Prepends(c); }

    // The last place in (rowStart, at] before which a row may start, given the line's bytes from
    // `lineStart` to `to` (the text beyond may be read for context); -1 where there is none. `at`
    // is a cluster's start.
    std::int64_t LastBreak(const unsigned char* bytes, std::int64_t lineStart, std::int64_t rowStart,
                           std::int64_t at, std::int64_t to);
    // The first place in [at, to) before which a row may start, else `to`.
    std::int64_t NextBreak(const unsigned char* bytes, std::int64_t lineStart, std::int64_t at,
                           std::int64_t to);

private:
    enum class Verdict { kNo, kYes, kAsk };
    static Verdict Decide(const unsigned char* bytes, std::int64_t lineStart, std::int64_t at,
                          std::int64_t to);
    // ICU's answer for LastBreak (last: true) or NextBreak.
    std::int64_t Ask(const unsigned char* bytes, std::int64_t lineStart, std::int64_t rowStart,
                     std::int64_t at, std::int64_t to, bool last);

    // For each code point of the Basic Multilingual Plane, 1 where it extends a cluster.
    const std::uint8_t* extends_;
    // ICU's line break iterator, opened when first asked.
    UBreakIterator* iterator_ = nullptr;
};

} // namespace trindle::platform
