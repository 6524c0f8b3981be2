// The answers come from the same cluster rules as the rest of the reverse (GraphemeBreaks), asked
// once: every unit of the plane is set between neighbours it could join (a letter, and the Hangul
// jamo that join syllables), so the table always agrees with the iterator. One rule reaches further
// than a neighbour: in the scripts that write conjuncts, a consonant joins the virama before it
// when a consonant stands before that (क्ष is one cluster), so no consonant of the Indic syllabic
// categories counts as standing alone.
#include "engine/grapheme_solo.h"
#include "engine/grapheme_breaks.h"

#include <QChar>

#include <unicode/uchar.h>

#include <bitset>
#include <memory>
#include <vector>

namespace trindle::engine::detail {
namespace {

// Each probe is a line break (which nothing joins), then left neighbour, unit, right neighbour.
constexpr char16_t probes[4][2] = {
    {u'a', u'a'}, {u'\u1100', u'\u1161'}, {u'\u1100', u'\u11A8'}, {u'\n', u'\u0301'}};
constexpr int probeCount = 4;
constexpr int probeLength = 4;
constexpr int unitStride = probeCount * probeLength;

bool Consonant(char32_t c) {
    return u_getIntPropertyValue(UChar32(c), UCHAR_INDIC_SYLLABIC_CATEGORY) == U_INSC_CONSONANT;
}

} // namespace

struct GraphemeSolo::Tables {
    std::bitset<0x10000> solo, joiner, takesJoiners;
};

namespace {

std::unique_ptr<GraphemeSolo::Tables> BuildTables() {
    std::vector<char16_t> text(std::size_t(0x10000) * unitStride);
    char16_t* d = text.data();
    for (char32_t u = 0; u < 0x10000; ++u) {
        for (const auto& probe : probes) {
            *d++ = u'\n';
            *d++ = probe[0];
            *d++ = (u >= 0xD800 && u < 0xE000) ? u'a' : char16_t(u);
            *d++ = probe[1];
        }
    }
    std::vector<bool> boundary(text.size() + 1, false);
    GraphemeBreaks breaks;
    breaks.Reset(text.data(), qsizetype(text.size()));
    for (qsizetype b = breaks.Next(); b != -1; b = breaks.Next())
        boundary[std::size_t(b)] = true;
    auto tables = std::make_unique<GraphemeSolo::Tables>();
    for (std::size_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000)
            continue;
        const auto before = [&](int k) {
            return boundary[u * unitStride + std::size_t(k) * probeLength + 2];
        };
        const auto after = [&](int k) { return boundary[u * unitStride + std::size_t(k) * probeLength + 3]; };
        const bool solo = before(0) && after(0) && before(1) && after(1) && before(2) && after(2) &&
                          !Consonant(char32_t(u));
        tables->solo[u] = solo;
        tables->joiner[u] = !before(0) && after(0) && u != 0x200D;
        tables->takesJoiners[u] = solo && !after(3);
    }
    return tables;
}

const GraphemeSolo::Tables& SoloTables() {
    static const std::unique_ptr<GraphemeSolo::Tables> tables = BuildTables();
    return *tables;
}

} // namespace

bool GraphemeSolo::Unit(char16_t u) { return SoloTables().solo[u]; }

bool GraphemeSolo::Joiner(char16_t u) { return SoloTables().joiner[u]; }

bool GraphemeSolo::TakesJoiners(char16_t u) { return SoloTables().takesJoiners[u]; }

bool GraphemeSolo::CodePoint(char32_t c, std::unordered_map<char32_t, bool>& cache, GraphemeBreaks& breaks) {
    const auto known = cache.find(c);
    if (known != cache.end())
        return known->second;
    // Regional indicators join in pairs, which a probe between letters does not show.
    bool solo = !(c >= 0x1F1E6 && c <= 0x1F1FF) && !Consonant(c);
    if (solo) {
        const char16_t text[4] = {u'a', QChar::highSurrogate(c), QChar::lowSurrogate(c), u'a'};
        breaks.Reset(text, 4);
        solo = breaks.IsBoundary(1) && breaks.IsBoundary(3);
    }
    cache.emplace(c, solo);
    return solo;
}

} // namespace trindle::engine::detail
