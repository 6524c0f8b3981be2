// The answers come from Qt's own cluster rules (QTextBoundaryFinder), asked once: every unit of the
// plane is set between neighbours it could join (a letter, and the Hangul jamo that join syllables),
// so the table always agrees with the boundary finder that the rest of the reverse relies on.
#include "engine/grapheme_solo.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <bitset>
#include <memory>

namespace trindle::engine::detail {
namespace {

// Each probe is a line break (which nothing joins), then left neighbour, unit, right neighbour.
constexpr char16_t probes[4][2] = {
    {u'a', u'a'}, {u'\u1100', u'\u1161'}, {u'\u1100', u'\u11A8'}, {u'\n', u'\u0301'}};
constexpr int probeCount = 4;
constexpr int probeLength = 4;
constexpr int unitStride = probeCount * probeLength;

} // namespace

struct GraphemeSolo::Tables {
    std::bitset<0x10000> solo, joiner, takesJoiners;
};

namespace {

std::unique_ptr<GraphemeSolo::Tables> buildTables() {
    QString text(0x10000 * unitStride, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(text.data());
    for (char32_t u = 0; u < 0x10000; ++u) {
        for (const auto& probe : probes) {
            *d++ = u'\n';
            *d++ = probe[0];
            *d++ = (u >= 0xD800 && u < 0xE000) ? u'a' : char16_t(u);
            *d++ = probe[1];
        }
    }
    std::vector<bool> boundary(std::size_t(text.size()) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype b = finder.toNextBoundary(); b != -1; b = finder.toNextBoundary())
        boundary[std::size_t(b)] = true;
    auto tables = std::make_unique<GraphemeSolo::Tables>();
    for (std::size_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000)
            continue;
        const auto before = [&](int k) {
            return boundary[u * unitStride + std::size_t(k) * probeLength + 2];
        };
        const auto after = [&](int k) { return boundary[u * unitStride + std::size_t(k) * probeLength + 3]; };
        // Scripts with tailored rules join by their own syllables, whatever the probes show.
        const bool solo = before(0) && after(0) && before(1) && after(1) && before(2) && after(2) &&
                          !GraphemeSolo::tailoredScript(char32_t(u));
        tables->solo[u] = solo;
        tables->joiner[u] = !before(0) && after(0) && u != 0x200D;
        tables->takesJoiners[u] = solo && !after(3);
    }
    return tables;
}

const GraphemeSolo::Tables& tables() {
    static const std::unique_ptr<GraphemeSolo::Tables> tables = buildTables();
    return *tables;
}

bool isTailored(QChar::Script script) {
    switch (script) {
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
    case QChar::Script_Thai:
    case QChar::Script_Tibetan:
    case QChar::Script_Myanmar:
    case QChar::Script_Khmer:
        return true;
    default:
        return false;
    }
}

} // namespace

bool GraphemeSolo::tailoredScript(char32_t c) {
    if (c >= 0x10000)
        return isTailored(QChar::script(c));
    static const std::unique_ptr<std::bitset<0x10000>> plane = [] {
        auto bits = std::make_unique<std::bitset<0x10000>>();
        for (char32_t u = 0; u < 0x10000; ++u)
            (*bits)[u] = isTailored(QChar::script(u));
        return bits;
    }();
    return (*plane)[c];
}

bool GraphemeSolo::unit(char16_t u) { return tables().solo[u]; }

bool GraphemeSolo::joiner(char16_t u) { return tables().joiner[u]; }

bool GraphemeSolo::takesJoiners(char16_t u) { return tables().takesJoiners[u]; }

bool GraphemeSolo::codePoint(char32_t c, std::unordered_map<char32_t, bool>& cache) {
    const auto known = cache.find(c);
    if (known != cache.end())
        return known->second;
    // Regional indicators join in pairs, which a probe between letters does not show.
    bool solo = !(c >= 0x1F1E6 && c <= 0x1F1FF);
    if (solo) {
        const char16_t text[4] = {u'a', QChar::highSurrogate(c), QChar::lowSurrogate(c), u'a'};
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, reinterpret_cast<const QChar*>(text), 4);
        finder.setPosition(1);
        const bool before = finder.isAtBoundary();
        finder.setPosition(3);
        solo = before && finder.isAtBoundary();
    }
    cache.emplace(c, solo);
    return solo;
}

} // namespace trindle::engine::detail
