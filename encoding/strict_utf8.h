// The strict UTF-8 rules the row planner and its break rules read the pane's bytes by: one code
// point at a time, each byte that starts no well-formed sequence (an overlong form, a surrogate, a
// code point past U+10FFFF, a sequence cut short) read as one U+FFFD, as Scintilla shows it.
#pragma once

#include <cstdint>

namespace trindle::platform::strict_utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point at `p`, of which `left` bytes may be read, and its length in bytes.
inline char32_t DecodeAt(const unsigned char* p, std::int64_t left, int& length) {
    const unsigned lead = p[0];
    length = 1;
    if (lead < 0x80) {
        return lead;
    }
    int need = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return kReplacement;
    }
    if (left < need || p[1] < low || p[1] > high) {
        return kReplacement;
    }
    char32_t c = (lead & (0x7F >> need)) << 6 | (p[1] & 0x3F);
    for (int k = 2; k < need; ++k) {
        if (!IsContinuation(p[k])) {
            return kReplacement;
        }
        c = c << 6 | (p[k] & 0x3F);
    }
    length = need;
    return c;
}

} // namespace trindle::platform::strict_utf8
