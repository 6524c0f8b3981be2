// Removal and counting: each target removed in one left-to-right pass over the text. Targets of
// one and two units, which are all the recipes use, go through the vector kernels; a run of
// one-unit targets is removed in one pass, since removing one unit never creates another.
//
// On a large text such a pass runs on several cores: the text is cut into pieces, never between
// the two units of a pair target (a pair a, b with a != b is found by its two units alone, so each
// piece finds exactly the pairs the whole pass would), each piece counts what it keeps, the result
// is made at its exact size, and every piece compacts straight into its own part of it.
#include "engine/removal.h"
#include "engine/new_string.h"
#include "engine/parallel_pieces.h"
#include "engine/replace_all.h"
#include "engine/text_engine.h"
#include "engine/unit_kernels.h"
#include "engine/unit_searcher.h"

#include <cstring>
#include <limits>
#include <vector>

namespace trindle::engine {
namespace {

using detail::Kernels;

char16_t* UnitsOf(QString& s) { return reinterpret_cast<char16_t*>(s.data()); }

// The result of the removals so far: the input itself until the first pass that changes it.
class Removal {
public:
    Removal(QStringView input, int pieces) : input_(input), pieces_(pieces) {}

    void DropUnits(char16_t a, char16_t b) {
        if (UsePieces()) {
            RunInPieces([](const char16_t*, qsizetype) { return false; },
                        [&](const char16_t* s, qsizetype n) { return n - Kernels().CountUnits(s, n, a, b); },
                        [&](const char16_t* s, qsizetype n, char16_t* d, qsizetype room) {
                            return Kernels().DropUnits(s, n, a, b, d, room);
                        });
            return;
        }
        Run([&](const char16_t* s, qsizetype n) { return Kernels().FindUnit(s, n, a, b); },
            [&](const char16_t* s, qsizetype n, char16_t* d) {
                return Kernels().DropUnits(s, n, a, b, d, n);
            });
    }

    void DropPairs(char16_t a, char16_t b) {
        if (UsePieces()) {
            RunInPieces(
                [&](const char16_t* s, qsizetype at) { return s[at - 1] == a && s[at] == b; },
                [&](const char16_t* s, qsizetype n) { return n - 2 * Kernels().CountPairs(s, n, a, b); },
                [&](const char16_t* s, qsizetype n, char16_t* d, qsizetype room) {
                    return Kernels().DropPairs(s, n, a, b, d, room);
                });
            return;
        }
        Run([&](const char16_t* s, qsizetype n) { return Kernels().FindPair(s, n, a, b); },
            [&](const char16_t* s, qsizetype n, char16_t* d) {
                return Kernels().DropPairs(s, n, a, b, d, n);
            });
    }

    void DropString(QStringView target) {
        detail::UnitSearcher searcher(target, CompareMode::Exact);
        out_ = detail::ReplaceAll(Current(), searcher, {});
        owned_ = true;
    }

    QString Take() {
        if (!owned_)
            return detail::CopyOf(input_);
        if (out_.capacity() - out_.size() > 4096 && out_.capacity() - out_.size() > out_.size() / 8)
            out_.squeeze();
        return std::move(out_);
    }

private:
    QStringView Current() const { return owned_ ? QStringView(out_) : input_; }

    bool UsePieces() const { return pieces_ > 1 && Current().size() >= 2 * qsizetype(pieces_); }

    // Finds the first target, copies what comes before it unchanged, and compacts the rest; in
    // place once the result is a string of our own.
    template <class Find, class Compact> void Run(Find find, Compact compact) {
        const QStringView cur = Current();
        const auto* s = reinterpret_cast<const char16_t*>(cur.utf16());
        const qsizetype n = cur.size();
        const qsizetype first = find(s, n);
        if (first == n)
            return;
        if (!owned_) {
            out_ = detail::NewString(n);
            owned_ = true;
            std::memcpy(UnitsOf(out_), s, std::size_t(first) * sizeof(char16_t));
            const qsizetype written = compact(s + first, n - first, UnitsOf(out_) + first);
            out_.resize(first + written);
        } else {
            char16_t* d = UnitsOf(out_);
            const qsizetype written = compact(d + first, n - first, d + first);
            out_.resize(first + written);
        }
    }

    // The pass in pieces, into a new string: compacting in place is out of the question, since a
    // piece's part of the result overlaps the text of the piece before it. `splitsTarget(s, at)`
    // says whether a cut before s[at] would fall inside a target; the unit after such a cut never
    // does.
    template <class SplitsTarget, class Count, class Compact>
    void RunInPieces(SplitsTarget splitsTarget, Count count, Compact compact) {
        const QStringView cur = Current();
        const auto* s = reinterpret_cast<const char16_t*>(cur.utf16());
        const qsizetype n = cur.size();
        // Two pieces at least (UsePieces), which also tells the compiler that `starts` is never empty.
        const int pieceCount = std::max(pieces_, 2);
        const auto pieces = std::size_t(pieceCount);
        std::vector<qsizetype> starts(pieces + 1, n);
        starts[0] = 0;
        for (std::size_t k = 1; k < pieces; ++k) {
            qsizetype at = n * qsizetype(k) / qsizetype(pieces);
            if (splitsTarget(s, at))
                ++at;
            starts[k] = std::max(at, starts[k - 1]);
        }
        std::vector<qsizetype> kept(pieces);
        ForEachPiece(pieceCount, [&](int piece) {
            const auto k = std::size_t(piece);
            kept[k] = count(s + starts[k], starts[k + 1] - starts[k]);
        });
        std::vector<qsizetype> at(pieces + 1, 0);
        for (std::size_t k = 0; k < pieces; ++k)
            at[k + 1] = at[k] + kept[k];
        if (at[pieces] == n)
            return; // nothing to remove: the text so far stays as it is
        // The only allocation of the pass, made while no piece runs: running out of memory here
        // throws on the caller's thread, as the single pass does.
        QString out = detail::NewString(at[pieces]);
        char16_t* const d = UnitsOf(out); // taken once: data() may detach, which no thread should do
        ForEachPiece(pieceCount, [&](int piece) {
            const auto k = std::size_t(piece);
            compact(s + starts[k], starts[k + 1] - starts[k], d + at[k], kept[k]);
        });
        out_ = std::move(out);
        owned_ = true;
    }

    QStringView input_;
    int pieces_;
    QString out_;
    bool owned_ = false;
};

} // namespace

QString detail::RemoveCharsInPieces(QStringView text, std::span<const QStringView> targets, int pieces) {
    Removal removal(text, pieces);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const QStringView target = targets[i];
        if (target.size() == 1) {
            const char16_t a = target[0].unicode();
            char16_t b = a;
            if (i + 1 < targets.size() && targets[i + 1].size() == 1)
                b = targets[++i][0].unicode();
            removal.DropUnits(a, b);
        } else if (target.size() == 2 && target[0] != target[1]) {
            removal.DropPairs(target[0].unicode(), target[1].unicode());
        } else if (!target.isEmpty()) {
            removal.DropString(target);
        }
    }
    return removal.Take();
}

QString RemoveChars(QStringView text, std::span<const QStringView> targets) {
    return detail::RemoveCharsInPieces(text, targets, PiecesFor(text.size()));
}

qint32 CountChars(QStringView text) {
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype count = text.size() - 2 * Kernels().CountPairs(s, text.size(), u'\r', u'\n');
    return qint32(std::min<qsizetype>(count, std::numeric_limits<qint32>::max()));
}

} // namespace trindle::engine
