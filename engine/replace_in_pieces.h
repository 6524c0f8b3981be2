// Replace on a large text cut into pieces of equal size, searched and written on as many threads,
// for UTF-16 units and UTF-8 bytes alike. Each piece first counts the occurrences that begin in it;
// a piece whose first occurrence overlaps the last one of the piece before it (only a find text that
// overlaps itself can do that) is counted again from where that one ends, as a single left-to-right
// pass would; the result is then made at its exact size and every piece writes its part.
#pragma once

#include "engine/parallel_pieces.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace trindle::engine::detail {

// One piece of the text: the occurrences that begin in [start, limit), the scan resuming at `from`.
struct ReplacePiece {
    std::int64_t start = 0;
    std::int64_t limit = 0;
    std::int64_t from = 0;     // where the scan begins: `start`, or the end of the occurrence before
    std::int64_t first = -1;   // the first occurrence found from `start`, -1 when none
    std::int64_t count = 0;    // occurrences found from `from`
    std::int64_t lastEnd = 0;  // the end of the last of them, `from` when none
    std::int64_t outStart = 0; // where the piece's part of the result begins
};

// `Text` tells the two unit types apart. It has:
//   Unit, Searcher                 the unit type and a searcher for the find text;
//   std::unique_ptr<Searcher> NewSearcher() const;
//   Bound(limit) const             what a scan of occurrences that begin before `limit` may read;
//   Find(searcher, bound, pos)     the first occurrence at `pos` or later within the bound, or -1;
//   Size(), FindSize(), ReplacementSize(), Units(), ReplacementUnits().

// Calls `found(at)` for every occurrence that begins in [from, limit), left to right, without
// overlaps, with a searcher that has not searched yet.
template <typename Text, typename Found>
void ScanPiece(const Text& text, typename Text::Searcher& searcher, std::int64_t from, std::int64_t limit,
               const Found& found) {
    const std::int64_t m = text.FindSize();
    const auto bound = text.Bound(limit);
    std::int64_t pos = from;
    while (pos < limit) {
        const std::int64_t at = text.Find(searcher, bound, pos);
        if (at < 0 || at >= limit)
            break;
        found(at);
        pos = at + m;
    }
}

template <typename Text>
void CountPiece(const Text& text, typename Text::Searcher& searcher, ReplacePiece& piece) {
    piece.count = 0;
    piece.lastEnd = piece.from;
    const std::int64_t m = text.FindSize();
    ScanPiece(text, searcher, piece.from, piece.limit, [&](std::int64_t at) {
        if (piece.count == 0 && piece.from == piece.start)
            piece.first = at;
        ++piece.count;
        piece.lastEnd = at + m;
    });
}

// The pieces of a replace and their searchers, counted.
template <typename Text> class PiecesToReplace {
public:
    PiecesToReplace(const Text& text, int pieces) : text_(text), parts_(static_cast<std::size_t>(pieces)) {
        // A searcher for each scan of the threads, made here: the threads allocate nothing.
        for (int k = 0; k < 2 * pieces; ++k)
            searchers_.push_back(text.NewSearcher());
        const std::int64_t n = text.Size();
        for (int k = 0; k < pieces; ++k) {
            ReplacePiece& p = parts_[std::size_t(k)];
            p.start = n / pieces * k;
            p.limit = k + 1 == pieces ? n : n / pieces * (k + 1);
            p.from = p.start;
        }
        ForEachPiece(pieces,
                     [&](int k) { CountPiece(text, *searchers_[std::size_t(k)], parts_[std::size_t(k)]); });
        Resume();
        Place();
    }

    std::int64_t Occurrences() const { return total_; }
    std::int64_t ResultSize() const { return resultSize_; }

    // Writes the result, ResultSize() units, at `dst`, every piece on a thread of its own.
    void Write(typename Text::Unit* dst) {
        using Unit = typename Text::Unit;
        const std::int64_t n = text_.Size();
        const std::int64_t m = text_.FindSize();
        const std::int64_t r = text_.ReplacementSize();
        const Unit* const s = text_.Units();
        const Unit* const rs = text_.ReplacementUnits();
        const auto copy = [](Unit* to, const Unit* from, std::int64_t units) {
            if (units > 0)
                std::memcpy(to, from, static_cast<std::size_t>(units) * sizeof(Unit));
        };
        const int pieces = static_cast<int>(parts_.size());
        ForEachPiece(pieces, [&](int k) {
            const ReplacePiece& p = parts_[std::size_t(k)];
            const std::int64_t end = std::size_t(k) + 1 < parts_.size() ? parts_[std::size_t(k) + 1].from : n;
            Unit* to = dst + p.outStart;
            std::int64_t pos = p.from;
            ScanPiece(text_, *searchers_[std::size_t(pieces + k)], p.from, p.limit, [&](std::int64_t at) {
                copy(to, s + pos, at - pos);
                to += at - pos;
                copy(to, rs, r);
                to += r;
                pos = at + m;
            });
            copy(to, s + pos, end - pos);
        });
    }

private:
    // An occurrence may run past its piece's end: the next piece's scan resumes after it. Where that
    // piece found an occurrence inside it, its own count no longer holds, and it is counted again
    // from there.
    void Resume() {
        total_ = parts_[0].count;
        for (std::size_t k = 1; k < parts_.size(); ++k) {
            ReplacePiece& p = parts_[k];
            const std::int64_t resume = std::max(p.start, parts_[k - 1].lastEnd);
            if (resume > p.start && p.first >= 0 && p.first < resume) {
                p.from = resume;
                const std::unique_ptr<typename Text::Searcher> again = text_.NewSearcher();
                CountPiece(text_, *again, p);
            } else if (resume > p.start) {
                p.from = resume;
                p.lastEnd = std::max(p.lastEnd, resume);
            }
            total_ += p.count;
        }
    }

    // Where each piece's part of the result begins, and the result's size.
    void Place() {
        const std::int64_t n = text_.Size();
        const std::int64_t grows = text_.ReplacementSize() - text_.FindSize();
        std::int64_t out = 0;
        for (std::size_t k = 0; k < parts_.size(); ++k) {
            ReplacePiece& p = parts_[k];
            p.outStart = out;
            const std::int64_t end = k + 1 < parts_.size() ? parts_[k + 1].from : n;
            out += end - p.from + p.count * grows;
        }
        resultSize_ = out;
    }

    const Text& text_;
    std::vector<ReplacePiece> parts_;
    std::vector<std::unique_ptr<typename Text::Searcher>> searchers_;
    std::int64_t total_ = 0;
    std::int64_t resultSize_ = 0;
};

} // namespace trindle::engine::detail
