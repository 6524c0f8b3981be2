#include "engine/replace_all.h"

#include "engine/new_string.h"
#include "engine/parallel_pieces.h"
#include "engine/string_builder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace trindle::engine::detail {

QString ReplaceAll(QStringView text, UnitSearcher& searcher, QStringView replacement) {
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    const auto* r = reinterpret_cast<const char16_t*>(replacement.utf16());
    const qsizetype n = text.size();
    const qsizetype m = searcher.Length();
    qsizetype at = searcher.Find(text, 0);
    if (at < 0)
        return CopyOf(text);
    // Sized for the text when the result cannot be longer; it grows as needed otherwise.
    StringBuilder out(replacement.size() <= m ? n : n + n / 8);
    qsizetype pos = 0;
    while (at >= 0) {
        out.Append(s + pos, at - pos);
        out.Append(r, replacement.size());
        pos = at + m;
        at = searcher.Find(text, pos);
    }
    out.Append(s + pos, n - pos);
    return out.Take();
}

namespace {

// One piece of the text: the occurrences that begin in [start, limit), the scan resuming at `from`.
struct Piece {
    qsizetype start = 0;
    qsizetype limit = 0;
    qsizetype from = 0;     // where the scan begins: `start`, or the end of the occurrence before
    qsizetype first = -1;   // the first occurrence found from `start`, -1 when none
    qsizetype count = 0;    // occurrences found from `from`
    qsizetype lastEnd = 0;  // the end of the last of them, `from` when none
    qsizetype outStart = 0; // where the piece's part of the result begins
};

// Calls `found(at)` for every occurrence that begins in [from, limit), left to right, without
// overlaps, with a searcher that has not searched yet. It sees the text up to the end of the last
// occurrence it may find and a unit past it, so that a surrogate pair there is folded as it is in
// the whole text.
template <typename Found>
void ScanPiece(QStringView text, UnitSearcher& searcher, qsizetype from, qsizetype limit,
               const Found& found) {
    const qsizetype m = searcher.Length();
    const QStringView view = text.first(std::min(text.size(), limit + m));
    qsizetype pos = from;
    while (pos < limit) {
        const qsizetype at = searcher.Find(view, pos);
        if (at < 0 || at >= limit)
            break;
        found(at);
        pos = at + m;
    }
}

void CountPiece(QStringView text, UnitSearcher& searcher, Piece& piece) {
    piece.count = 0;
    piece.lastEnd = piece.from;
    const qsizetype m = searcher.Length();
    ScanPiece(text, searcher, piece.from, piece.limit, [&](qsizetype at) {
        if (piece.count == 0 && piece.from == piece.start)
            piece.first = at;
        ++piece.count;
        piece.lastEnd = at + m;
    });
}

} // namespace

QString ReplaceAllInPieces(QStringView text, QStringView find, CompareMode mode, QStringView replacement,
                           int pieces) {
    const qsizetype n = text.size();
    const qsizetype m = find.size();
    std::vector<Piece> parts(static_cast<std::size_t>(pieces));
    // A searcher for each scan of the threads, made here: the threads allocate nothing.
    std::vector<std::unique_ptr<UnitSearcher>> searchers;
    for (int k = 0; k < 2 * pieces; ++k)
        searchers.push_back(std::make_unique<UnitSearcher>(find, mode));
    for (int k = 0; k < pieces; ++k) {
        Piece& p = parts[std::size_t(k)];
        p.start = n / pieces * k;
        p.limit = k + 1 == pieces ? n : n / pieces * (k + 1);
        p.from = p.start;
    }
    ForEachPiece(pieces, [&](int k) { CountPiece(text, *searchers[std::size_t(k)], parts[std::size_t(k)]); });

    // An occurrence may run past its piece's end: the next piece's scan resumes after it. Where that
    // piece found an occurrence inside it, its own count no longer holds, and it is counted again
    // from there.
    qsizetype total = parts[0].count;
    for (std::size_t k = 1; k < parts.size(); ++k) {
        Piece& p = parts[k];
        const qsizetype resume = std::max(p.start, parts[k - 1].lastEnd);
        if (resume > p.start && p.first >= 0 && p.first < resume) {
            p.from = resume;
            UnitSearcher again(find, mode);
            CountPiece(text, again, p);
        } else if (resume > p.start) {
            p.from = resume;
            p.lastEnd = std::max(p.lastEnd, resume);
        }
        total += p.count;
    }
    if (total == 0)
        return CopyOf(text);

    const qsizetype r = replacement.size();
    qsizetype out = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Piece& p = parts[k];
        p.outStart = out;
        const qsizetype end = k + 1 < parts.size() ? parts[k + 1].from : n;
        out += end - p.from + p.count * (r - m);
    }
    QString result = NewString(out);
    auto* dst = reinterpret_cast<char16_t*>(result.data());
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    const auto* rs = reinterpret_cast<const char16_t*>(replacement.utf16());
    const auto copy = [](char16_t* to, const char16_t* from, qsizetype units) {
        if (units > 0)
            std::memcpy(to, from, std::size_t(units) * sizeof(char16_t));
    };
    ForEachPiece(pieces, [&](int k) {
        const Piece& p = parts[std::size_t(k)];
        const qsizetype end = std::size_t(k) + 1 < parts.size() ? parts[std::size_t(k) + 1].from : n;
        char16_t* to = dst + p.outStart;
        qsizetype pos = p.from;
        ScanPiece(text, *searchers[std::size_t(pieces + k)], p.from, p.limit, [&](qsizetype at) {
            copy(to, s + pos, at - pos);
            to += at - pos;
            copy(to, rs, r);
            to += r;
            pos = at + m;
        });
        copy(to, s + pos, end - pos);
    });
    return result;
}

} // namespace trindle::engine::detail
