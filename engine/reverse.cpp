// Reverse: the mirror of the text by user-perceived character (extended grapheme cluster), so that
// surrogate pairs, combining marks, emoji sequences and CR LF pairs come out whole and in their own
// order. Runs of characters that stand alone (most text) are mirrored sixteen units a step; only
// around characters that join their neighbours does ICU's character break iterator run, on that
// stretch alone.
//
// A large text is cut into pieces that are mirrored at once, each on a thread of its own, the
// first piece into the end of the result: the cuts lie between two characters that each stand alone
// (as the stretches for the iterator begin and end), where no cluster rule reaches across.
#include "engine/reverse.h"
#include "engine/grapheme_breaks.h"
#include "engine/grapheme_solo.h"
#include "engine/new_string.h"
#include "engine/occurs.h"
#include "engine/parallel_pieces.h"
#include "engine/placeholder_candidates.h"
#include "engine/text_engine.h"
#include "engine/unit_kernels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace trindle::engine {
namespace {

bool HoldsEveryCandidate(QStringView text) {
    for (const std::string_view candidate : kPlaceholderCandidates) {
        if (!detail::Occurs(text, QString::fromLatin1(candidate.data(), qsizetype(candidate.size()))))
            return false;
    }
    return true;
}

class Mirror {
public:
    Mirror(QStringView text, char16_t* out)
        : s_(reinterpret_cast<const char16_t*>(text.utf16())), n_(text.size()), out_(out) {}

    void Run() {
        qsizetype i = 0;
        while (i < n_) {
            // Invariant: i starts a cluster, or is the LF of a CR LF pair whose CR was written alone.
            if (i >= 1) {
                i = detail::Kernels().MirrorPlain(s_, n_, i, out_);
                if (i >= n_)
                    break;
            }
            const int here = SoloAt(i);
            if (here > 0 && (i + here == n_ || SoloAt(i + here) > 0)) {
                if (here == 1) {
                    char16_t u = s_[i];
                    if (u == u'\r' && i + 1 < n_ && s_[i + 1] == u'\n')
                        u = u'\n';
                    else if (u == u'\n' && i > 0 && s_[i - 1] == u'\r')
                        u = u'\r';
                    out_[n_ - 1 - i] = u;
                } else {
                    out_[n_ - 2 - i] = s_[i];
                    out_[n_ - 1 - i] = s_[i + 1];
                }
                i += here;
                continue;
            }
            // A letter with combining marks after it (decomposed が, accented Latin, a Devanagari
            // consonant with its vowel sign) before a character that stands alone: one cluster, no
            // iterator needed.
            if (here == 1 && detail::GraphemeSolo::TakesJoiners(s_[i])) {
                qsizetype k = i + 1;
                while (k < n_ && !QChar::isSurrogate(s_[k]) && detail::GraphemeSolo::Joiner(s_[k]))
                    ++k;
                if (k > i + 1 && (k == n_ || SoloAt(k) > 0)) {
                    std::memcpy(out_ + n_ - k, s_ + i, std::size_t(k - i) * sizeof(char16_t));
                    i = k;
                    continue;
                }
            }
            qsizetype a = i;
            while (!BoundaryGuaranteed(a))
                --a;
            qsizetype b = i + 1;
            while (!BoundaryGuaranteed(b))
                ++b;
            MirrorClusters(a, b);
            i = b;
        }
    }

    // Whether the text may be cut before p into two parts that mirror on their own.
    bool CutsBefore(qsizetype p) { return p > 0 && p < n_ && BoundaryGuaranteed(p); }

private:
    // Length of the character at p when it stands alone in any context (1 or 2 units), else 0.
    int SoloAt(qsizetype p) {
        const char16_t u = s_[p];
        if (detail::IsPlainUnit(u))
            return 1;
        if (!QChar::isSurrogate(u))
            return detail::GraphemeSolo::Unit(u) ? 1 : 0;
        if (QChar::isHighSurrogate(u) && p + 1 < n_ && QChar::isLowSurrogate(s_[p + 1]) &&
            detail::GraphemeSolo::CodePoint(QChar::surrogateToUcs4(u, s_[p + 1]), cache_, Breaks())) {
            return 2;
        }
        return 0;
    }

    bool SoloEndsAt(qsizetype p) { // the character that ends just before p stands alone
        const char16_t u = s_[p - 1];
        if (detail::IsPlainUnit(u))
            return true;
        if (!QChar::isSurrogate(u))
            return detail::GraphemeSolo::Unit(u);
        return p >= 2 && QChar::isLowSurrogate(u) && SoloAt(p - 2) == 2;
    }

    // A cluster boundary whatever the rest of the text holds: between two characters that stand
    // alone, other than CR and LF.
    bool BoundaryGuaranteed(qsizetype p) {
        if (p <= 0 || p >= n_)
            return true;
        if (s_[p - 1] == u'\r' && s_[p] == u'\n')
            return false;
        return SoloEndsAt(p) && SoloAt(p) > 0;
    }

    // Writes the clusters of s[a, b) mirrored, a and b being cluster boundaries. The iterator runs
    // on pieces of bounded length (it counts in 32 bits; a boundary it reports before a piece's end
    // is final, since it depends only on what comes before and on the next character, which a piece
    // never cuts in two); a piece that holds no whole cluster is tried again twice as long.
    void MirrorClusters(qsizetype a, qsizetype b) {
        detail::GraphemeBreaks& finder = Breaks();
        qsizetype piece = qsizetype{1} << 16;
        qsizetype pos = a;
        while (pos < b) {
            qsizetype len = std::min(b - pos, piece);
            // Half a surrogate pair at the end would read as a character of its own, with a
            // boundary before it (an emoji would lose its skin tone modifier): the piece ends
            // before the pair instead.
            if (pos + len < b && QChar::isHighSurrogate(s_[pos + len - 1]) &&
                QChar::isLowSurrogate(s_[pos + len])) {
                --len;
            }
            const bool last = pos + len == b;
            finder.Reset(s_ + pos, len);
            qsizetype prev = 0;
            for (qsizetype q = finder.Next(); q != -1; q = finder.Next()) {
                if (q == len && !last)
                    break;
                std::memcpy(out_ + n_ - (pos + q), s_ + pos + prev, std::size_t(q - prev) * sizeof(char16_t));
                prev = q;
            }
            if (prev == 0) {
                // A single cluster longer than the iterator can take (gigabytes of combining marks)
                // is cut where the piece ends.
                if (piece >= detail::GraphemeBreaks::kLongest) {
                    std::memcpy(out_ + n_ - (pos + len), s_ + pos, std::size_t(len) * sizeof(char16_t));
                    prev = len;
                } else {
                    piece *= 2;
                    continue;
                }
            }
            pos += prev;
        }
    }

    // Opened on first use: most text never needs it.
    detail::GraphemeBreaks& Breaks() {
        if (!breaks_)
            breaks_.emplace();
        return *breaks_;
    }

    const char16_t* s_;
    qsizetype n_;
    char16_t* out_;
    std::unordered_map<char32_t, bool> cache_;
    std::optional<detail::GraphemeBreaks> breaks_;
};

// How far past its nominal place a cut is looked for; text without a place to cut for that long
// (a long run of combining marks, Hangul without spaces or punctuation) keeps two pieces together.
constexpr qsizetype kCutSearch = 64 * 1024;

// Mirrors the text into `out` in pieces; false when nothing or only part of it was written, and
// the whole text is to be mirrored as one piece on the caller's thread.
bool MirrorInPieces(QStringView text, int pieces, char16_t* out) {
    const std::vector<qsizetype> starts = detail::ReverseCuts(text, pieces);
    const int count = int(starts.size()) - 1;
    if (count < 2)
        return false;
    const qsizetype n = text.size();
    std::vector<char> done(std::size_t(count), 0);
    ForEachPiece(count, [&](int piece) {
        const qsizetype a = starts[std::size_t(piece)];
        const qsizetype b = starts[std::size_t(piece) + 1];
        // The iterator and the cache may run out of memory; the piece then counts as not done, and
        // the caller's thread does the whole text again, where such a failure throws.
        try {
            Mirror(text.sliced(a, b - a), out + n - b).Run();
            done[std::size_t(piece)] = 1;
        } catch (...) {
        }
    });
    return std::find(done.begin(), done.end(), 0) == done.end();
}

} // namespace

std::vector<qsizetype> detail::ReverseCuts(QStringView text, int pieces) {
    const qsizetype n = text.size();
    std::vector<qsizetype> starts{0};
    Mirror whole(text, nullptr);
    for (int k = 1; k < pieces; ++k) {
        qsizetype p = std::max(n * k / pieces, starts.back() + 1);
        const qsizetype end = std::min(n, p + kCutSearch);
        while (p < end && !whole.CutsBefore(p))
            ++p;
        if (p < end)
            starts.push_back(p);
    }
    starts.push_back(n);
    return starts;
}

std::optional<QString> detail::ReverseTextInPieces(QStringView text, int pieces) {
    if (HoldsEveryCandidate(text))
        return std::nullopt;
    QString out = detail::NewString(text.size());
    auto* d = reinterpret_cast<char16_t*>(out.data());
    if (pieces <= 1 || !MirrorInPieces(text, pieces, d))
        Mirror(text, d).Run();
    return out;
}

std::optional<QString> ReverseText(QStringView text) {
    return detail::ReverseTextInPieces(text, PiecesFor(text.size()));
}

} // namespace trindle::engine
