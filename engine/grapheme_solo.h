// Which characters are always a user-perceived character (an extended grapheme cluster) of their
// own: they join neither the character before them nor the one after. Between two such characters
// there is always a cluster boundary, except inside a CR LF pair.
#pragma once

#include <QtGlobal>

#include <unordered_map>

namespace trindle::engine::detail {

class GraphemeBreaks;

class GraphemeSolo {
public:
    struct Tables;

    // A unit of the Basic Multilingual Plane (never a surrogate).
    static bool Unit(char16_t u);

    // A unit that always joins the character before it and never the one after (a combining mark
    // such as the voiced sound mark U+3099, or a spacing vowel sign), the zero-width joiner aside.
    static bool Joiner(char16_t u);

    // A unit that stands alone and takes the joiners that follow it (a letter; not a control).
    static bool TakesJoiners(char16_t u);

    // A code point outside it, asked of `breaks` (whose stretch it replaces) and remembered in
    // `cache` once asked.
    static bool CodePoint(char32_t c, std::unordered_map<char32_t, bool>& cache, GraphemeBreaks& breaks);
};

} // namespace trindle::engine::detail
