// The text is cut into pieces of equal size, anywhere: an occurrence begins on a character's first
// byte, so the occurrences that begin in a piece are those the whole pass finds there, but for one
// that runs over a cut. As on UTF-16 (replace_all.cpp), each piece first counts the occurrences that
// begin in it; a piece whose first occurrence overlaps the last one of the piece before it (only a
// find text that overlaps itself can do that) is counted again from where that one ends; the result
// is then made at its exact size and every piece writes its part.
#include "engine/replace_utf8.h"

#include "engine/byte_searcher.h"
#include "engine/new_string.h"
#include "engine/parallel_pieces.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace trindle::engine {

std::optional<Utf8FindReplace> Utf8FindReplace::Of(QStringView find, QStringView replacement) {
    if (find.isEmpty() || !find.isValidUtf16() || !replacement.isValidUtf16())
        return std::nullopt;
    return Utf8FindReplace{find.toUtf8(), replacement.toUtf8(), find.size(), replacement.size()};
}

namespace {

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The UTF-16 units that the well-formed UTF-8 bytes spell: one for each character, two for one of
// four bytes.
std::int64_t UnitsOf(std::string_view bytes) {
    std::int64_t units = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        units += ((b & 0xC0) != 0x80 ? 1 : 0) + (b >= 0xF0 ? 1 : 0);
    }
    return units;
}

// The occurrences that begin in [start, limit), the scan resuming at `from`.
struct Piece {
    std::int64_t start = 0;
    std::int64_t limit = 0;
    std::int64_t from = 0;     // where the scan begins: `start`, or the end of the occurrence before
    std::int64_t first = -1;   // the first occurrence found from `start`, -1 when none
    std::int64_t count = 0;    // occurrences found from `from`
    std::int64_t lastEnd = 0;  // the end of the last of them, `from` when none
    std::int64_t outStart = 0; // where the piece's part of the result begins
};

// Calls `found(at)` for every occurrence that begins in [from, limit), left to right, without
// overlaps, with a searcher that has not searched yet; it reads no further than the end of the last
// occurrence it may find.
template <typename Found>
void ScanPiece(std::string_view text, detail::ByteSearcher& searcher, std::int64_t from, std::int64_t limit,
               const Found& found) {
    const std::int64_t m = searcher.Length();
    const std::int64_t n = std::min(static_cast<std::int64_t>(text.size()), limit + m - 1);
    std::int64_t pos = from;
    while (pos < limit) {
        const std::int64_t at = searcher.Find(text.data(), n, pos);
        if (at < 0 || at >= limit)
            break;
        found(at);
        pos = at + m;
    }
}

void CountPiece(std::string_view text, detail::ByteSearcher& searcher, Piece& piece) {
    piece.count = 0;
    piece.lastEnd = piece.from;
    const std::int64_t m = searcher.Length();
    ScanPiece(text, searcher, piece.from, piece.limit, [&](std::int64_t at) {
        if (piece.count == 0 && piece.from == piece.start)
            piece.first = at;
        ++piece.count;
        piece.lastEnd = at + m;
    });
}

} // namespace

bool OccursInUtf8(std::string_view text, const Utf8FindReplace& texts) {
    detail::ByteSearcher searcher(View(texts.find));
    const std::int64_t at = searcher.Find(text.data(), static_cast<std::int64_t>(text.size()), 0);
    if (at < 0)
        return false;
    // A character is at least one byte and at most two units for its bytes' four: the units before
    // the occurrence are counted only where their bytes alone could reach the limit.
    constexpr std::int64_t kLimit = std::numeric_limits<qint32>::max();
    return at < kLimit || UnitsOf(text.substr(0, static_cast<std::size_t>(at))) < kLimit;
}

Utf8Replacement ReplaceEveryUtf8(std::string_view text, const Utf8FindReplace& texts) {
    return detail::ReplaceUtf8InPieces(text, texts, PiecesFor(static_cast<std::int64_t>(text.size())));
}

namespace detail {

Utf8Replacement ReplaceUtf8InPieces(std::string_view text, const Utf8FindReplace& texts, int pieces) {
    pieces = std::max(pieces, 1);
    const std::string_view find = View(texts.find);
    const std::string_view replacement = View(texts.replacement);
    const auto n = static_cast<std::int64_t>(text.size());
    const auto m = static_cast<std::int64_t>(find.size());
    const auto r = static_cast<std::int64_t>(replacement.size());
    std::vector<Piece> parts(static_cast<std::size_t>(pieces));
    // A searcher for each scan of the threads.
    std::vector<ByteSearcher> searchers(static_cast<std::size_t>(2 * pieces), ByteSearcher(find));
    for (int k = 0; k < pieces; ++k) {
        Piece& p = parts[std::size_t(k)];
        p.start = n / pieces * k;
        p.limit = k + 1 == pieces ? n : n / pieces * (k + 1);
        p.from = p.start;
    }
    ForEachPiece(pieces, [&](int k) { CountPiece(text, searchers[std::size_t(k)], parts[std::size_t(k)]); });

    // An occurrence may run past its piece's end: the next piece's scan resumes after it. Where that
    // piece found an occurrence inside it, its own count no longer holds, and it is counted again
    // from there.
    std::int64_t total = parts[0].count;
    for (std::size_t k = 1; k < parts.size(); ++k) {
        Piece& p = parts[k];
        const std::int64_t resume = std::max(p.start, parts[k - 1].lastEnd);
        if (resume > p.start && p.first >= 0 && p.first < resume) {
            p.from = resume;
            ByteSearcher again(find);
            CountPiece(text, again, p);
        } else if (resume > p.start) {
            p.from = resume;
            p.lastEnd = std::max(p.lastEnd, resume);
        }
        total += p.count;
    }

    std::int64_t out = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Piece& p = parts[k];
        p.outStart = out;
        const std::int64_t end = k + 1 < parts.size() ? parts[k + 1].from : n;
        out += end - p.from + p.count * (r - m);
    }
    Utf8Replacement result{QByteArray(static_cast<qsizetype>(out), Qt::Uninitialized),
                           total * (texts.replacementUnits - texts.findUnits)};
    AdviseHugePages(result.bytes.data(), static_cast<std::size_t>(out));
    char* const dst = result.bytes.data(); // taken once, before the threads
    const auto copy = [](char* to, const char* from, std::int64_t bytes) {
        if (bytes > 0)
            std::memcpy(to, from, static_cast<std::size_t>(bytes));
    };
    ForEachPiece(pieces, [&](int k) {
        const Piece& p = parts[std::size_t(k)];
        const std::int64_t end = std::size_t(k) + 1 < parts.size() ? parts[std::size_t(k) + 1].from : n;
        char* to = dst + p.outStart;
        std::int64_t pos = p.from;
        ScanPiece(text, searchers[std::size_t(pieces + k)], p.from, p.limit, [&](std::int64_t at) {
            copy(to, text.data() + pos, at - pos);
            to += at - pos;
            copy(to, replacement.data(), r);
            to += r;
            pos = at + m;
        });
        copy(to, text.data() + pos, end - pos);
    });
    return result;
}

} // namespace detail
} // namespace trindle::engine
