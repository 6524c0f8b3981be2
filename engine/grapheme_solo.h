// Which characters are always a user-perceived character (an extended grapheme cluster) of their
// own: they join neither the character before them nor the one after. Between two such characters
// there is always a cluster boundary, except inside a CR LF pair.
#pragma once

#include <QtGlobal>

#include <unordered_map>

namespace trindle::engine::detail {

class GraphemeSolo {
public:
    // A unit of the Basic Multilingual Plane (never a surrogate).
    static bool unit(char16_t u);

    // A code point outside it, remembered in `cache` once asked.
    static bool codePoint(char32_t c, std::unordered_map<char32_t, bool>& cache);
};

} // namespace trindle::engine::detail
