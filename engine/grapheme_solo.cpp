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
constexpr char16_t probes[3][2] = {{u'a', u'a'}, {u'\u1100', u'\u1161'}, {u'\u1100', u'\u11A8'}};
constexpr int probeLength = 4;
constexpr int unitStride = 3 * probeLength;

std::unique_ptr<std::bitset<0x10000>> buildTable() {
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
    auto table = std::make_unique<std::bitset<0x10000>>();
    for (std::size_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000)
            continue;
        bool solo = true;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t at = u * unitStride + k * probeLength + 2;
            solo = solo && boundary[at] && boundary[at + 1];
        }
        (*table)[u] = solo;
    }
    return table;
}

} // namespace

bool GraphemeSolo::tailoredScript(char32_t c) {
    switch (QChar::script(c)) {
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

bool GraphemeSolo::unit(char16_t u) {
    static const std::unique_ptr<std::bitset<0x10000>> table = buildTable();
    return (*table)[u];
}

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
