// Which characters are always a user-perceived character (an extended grapheme cluster) of their
// own: they join neither the character before them nor the one after. Between two such characters
// there is always a cluster boundary, except inside a CR LF pair.
#pragma once

#include <QtGlobal>

#include <unordered_map>

namespace trindle::engine::detail {

class GraphemeSolo {
public:
    struct Tables;

    // A unit of the Basic Multilingual Plane (never a surrogate), outside the scripts with tailored
    // rules (see tailoredScript).
    static bool unit(char16_t u);

    // A unit that always joins the character before it and never the one after (a combining mark
    // such as the voiced sound mark U+3099), the zero-width joiner aside.
    static bool joiner(char16_t u);

    // A unit that stands alone and takes the joiners that follow it (a letter; not a control).
    static bool takesJoiners(char16_t u);

    // A code point outside it, remembered in `cache` once asked.
    static bool codePoint(char32_t c, std::unordered_map<char32_t, bool>& cache);

    // Scripts for which Qt's boundary finder replaces the general cluster rules with syllable rules of
    // its own (Indic scripts, Thai, Tibetan, Myanmar, Khmer). Those rules look at the whole run of
    // the script, neighbours in other scripts included, so a text holding such a character is
    // handed to the finder whole.
    static bool tailoredScript(char32_t c);
};

} // namespace trindle::engine::detail
