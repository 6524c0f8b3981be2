// The byte rules of UTF-8, for every part of the program that reads text as bytes: which bytes
// continue a character, where the next character starts, the sequence a lead byte begins and the
// range its second byte must fall in, the UTF-16 units a byte adds, and one code point read
// strictly, each byte that starts no well-formed sequence (an overlong form, a surrogate, a code
// point past U+10FFFF, a sequence cut short) read as one U+FFFD, as Scintilla shows it. All inline,
// so that the loops that use them compile as if written in place.
#pragma once

#include <cstdint>

namespace trindle::engine::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

constexpr bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
constexpr bool IsContinuation(char b) { return IsContinuation(static_cast<unsigned char>(b)); }

// The UTF-16 units a byte of well-formed UTF-8 adds to the text's length: one for a character's
// first byte, none for a continuation byte, and one more for the first byte of four (the second half
// of a surrogate pair). Every byte from F0 up counts two; well-formed text has only F0 to F4 there.
constexpr int UnitsOfByte(unsigned char b) { return (IsContinuation(b) ? 0 : 1) + (b >= 0xF0 ? 1 : 0); }

// The first character start at or after `at`, at most `size`: past at most three continuation bytes,
// as no sequence has more (a fourth one is a character of its own, an ill-formed one).
constexpr std::int64_t CharacterStart(const unsigned char* bytes, std::int64_t size, std::int64_t at) {
    for (int step = 0; step < 3 && at < size && IsContinuation(bytes[at]); ++step)
        ++at;
    return at;
}
inline std::int64_t CharacterStart(const char* bytes, std::int64_t size, std::int64_t at) {
    return CharacterStart(reinterpret_cast<const unsigned char*>(bytes), size, at);
}

// The well-formed sequence a byte begins: its length in bytes (1 for ASCII; 0 for a byte that begins
// none: a continuation byte, C0, C1 and F5 to FF) and the range of its second byte, narrower than
// 80..BF after E0, ED, F0 and F4, which keeps out overlong forms, surrogates and code points above
// U+10FFFF. Every byte after the second is 80..BF.
struct Lead {
    int length;
    unsigned char low;
    unsigned char high;
};
constexpr Lead LeadOf(unsigned char lead) {
    if (lead < 0x80)
        return {1, 0x80, 0xBF};
    if (lead >= 0xE0 && lead <= 0xEF)
        return {3, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead >= 0xF0 && lead <= 0xF4)
        return {4, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    return {0, 0x80, 0xBF};
}

// The length of the character a lead byte of well-formed UTF-8 begins, from its high bits alone.
constexpr int LengthOfValidLead(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The three-byte character at `p` (a lead byte E0..EF with two more bytes to read) and its length:
// the bytes are assembled first and checked once, a value below U+0800 being an overlong form and
// one in D800..DFFF a surrogate; U+FFFD and length 1 where they spell none. Most Japanese text is
// made of these, so the row planner reads them this way before anything else.
inline char32_t DecodeThreeAt(const unsigned char* p, int& length) {
    const char32_t c = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    if (!IsContinuation(p[1]) || !IsContinuation(p[2]) || c < 0x800 || (c >= 0xD800 && c < 0xE000)) {
        length = 1;
        return kReplacement;
    }
    length = 3;
    return c;
}

// The code point at `p`, of which `left` (at least one) bytes may be read, and its length in bytes.
inline char32_t DecodeAt(const unsigned char* p, std::int64_t left, int& length) {
    const unsigned char lead = p[0];
    length = 1;
    if (lead < 0x80)
        return lead;
    const Lead sequence = LeadOf(lead);
    const int need = sequence.length;
    if (need == 0 || left < need || p[1] < sequence.low || p[1] > sequence.high)
        return kReplacement;
    char32_t c = (lead & (0x7Fu >> need)) << 6 | (p[1] & 0x3Fu);
    for (int k = 2; k < need; ++k) {
        if (!IsContinuation(p[k]))
            return kReplacement;
        c = c << 6 | (p[k] & 0x3Fu);
    }
    length = need;
    return c;
}

} // namespace trindle::engine::utf8
