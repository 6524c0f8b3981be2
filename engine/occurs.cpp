#include "engine/occurs.h"

#include "engine/parallel_pieces.h"
#include "engine/unit_kernels.h"
#include "engine/unit_searcher.h"

#include <algorithm>
#include <vector>

namespace trindle::engine::detail {
namespace {

bool OccursIn(QStringView text, QStringView s) {
    const auto* t = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    if (s.size() == 1)
        return Kernels().FindUnit(t, n, s[0].unicode(), s[0].unicode()) < n;
    if (s.size() == 2 && s[0] != s[1])
        return Kernels().FindPair(t, n, s[0].unicode(), s[1].unicode()) < n;
    UnitSearcher searcher(s, CompareMode::Exact);
    return s.isEmpty() || searcher.Find(text, 0) >= 0;
}

} // namespace

bool Occurs(QStringView text, QStringView s) { return OccursInPieces(text, s, PiecesFor(text.size())); }

bool OccursInPieces(QStringView text, QStringView s, int pieces) {
    const qsizetype n = text.size();
    if (pieces < 2 || s.isEmpty() || s.size() > n / pieces)
        return OccursIn(text, s);
    // A string that does not occur costs a read of the whole text (the reverse's placeholders, a
    // pre-test that fails), so a large text is searched in pieces at once. Each piece reaches
    // s.size() - 1 units into the next, so that an occurrence across a cut is found. The exact
    // searcher allocates nothing, so a piece cannot throw.
    std::vector<char> found(std::size_t(pieces), 0);
    ForEachPiece(pieces, [&](int piece) {
        const qsizetype from = n * piece / pieces;
        const qsizetype to = std::min(n, n * (piece + 1) / pieces + s.size() - 1);
        found[std::size_t(piece)] = OccursIn(text.sliced(from, to - from), s) ? 1 : 0;
    });
    return std::find(found.begin(), found.end(), 1) != found.end();
}

} // namespace trindle::engine::detail
