// Removal on UTF-8: a target character is found by its bytes alone (in well-formed UTF-8 the bytes of
// one character never begin inside another's), and a pair of two different ASCII characters by its
// two bytes, so one pass over the bytes finds exactly the targets that the pass over UTF-16 units
// finds. The skips are passed over: the pass runs from skip to skip, and a target never spans one
// (a skip stands between characters, and a pair whose first byte stands before a skip is left to
// the UTF-16 way).
//
// A large text is cut into pieces at places where no target can span the cut (not before a
// continuation byte, not before the pair's second byte); each piece counts what it keeps, the
// result is made at its exact size and every piece writes straight into its own part of it.
#include "engine/removal_utf8.h"

#include "engine/new_string.h"
#include "engine/parallel_pieces.h"
#include "engine/unit_kernels.h"
#include "engine/utf8_bytes.h"

#include <algorithm>
#include <array>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRINDLE_BYTES_AVX2 1
#include <immintrin.h>
#endif

namespace trindle::engine {
namespace {

// The targets as bytes: one-byte characters in a table, and at most one longer sequence (a longer
// character, or the pair).
struct Targets {
    std::array<bool, 256> single{};
    // The same one-byte targets as a list, for the vector pass (which takes up to four).
    std::array<unsigned char, 4> singles{};
    int singleCount = 0;
    std::array<unsigned char, 4> seq{};
    int seqLength = 0;
    int seqUnits = 0;
    bool pair = false;
};

std::optional<Targets> Compile(std::span<const QString> targets) {
    if (targets.empty())
        return std::nullopt;
    Targets t;
    for (const QString& target : targets) {
        const bool ascii =
            std::all_of(target.begin(), target.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (target.size() == 2 && ascii && target[0] != target[1]) {
            if (targets.size() != 1)
                return std::nullopt;
            t.pair = true;
            t.seq = {static_cast<unsigned char>(target[0].unicode()),
                     static_cast<unsigned char>(target[1].unicode())};
            t.seqLength = 2;
            t.seqUnits = 2;
            continue;
        }
        const bool one = target.size() == 1 && !target[0].isSurrogate();
        const bool onePair = target.size() == 2 && target[0].isHighSurrogate() && target[1].isLowSurrogate();
        if (!one && !onePair)
            return std::nullopt;
        const QByteArray utf8 = target.toUtf8();
        if (utf8.size() == 1) {
            const auto byte = static_cast<unsigned char>(utf8[0]);
            if (!t.single[byte] && t.singleCount < 4)
                t.singles[static_cast<std::size_t>(t.singleCount)] = byte;
            t.singleCount += t.single[byte] ? 0 : 1;
            t.single[byte] = true;
            continue;
        }
        const bool same = t.seqLength == utf8.size() &&
                          std::equal(utf8.begin(), utf8.end(), t.seq.begin(), [](char a, unsigned char b) {
                              return static_cast<unsigned char>(a) == b;
                          });
        if (t.seqLength != 0 && !same)
            return std::nullopt;
        std::copy(utf8.begin(), utf8.end(), t.seq.begin());
        t.seqLength = static_cast<int>(utf8.size());
        t.seqUnits = static_cast<int>(target.size());
    }
    return t;
}

struct PieceCounts {
    std::int64_t kept = 0;
    std::int64_t singles = 0; // one-byte targets removed
    std::int64_t starts = 0;  // sequences removed
    std::int64_t crLf = 0;    // CR LF pairs in the text
};

// Where a pass over a piece stands: the next byte, the first skip at or after it, the bytes of a
// sequence found before it still to be removed, and the counts (`kept` is also where the next kept
// byte is written).
struct PassState {
    std::int64_t i = 0;
    const std::int64_t* skip = nullptr;
    int run = 0;
    PieceCounts counts;
};

#if defined(TRINDLE_BYTES_AVX2)

#define TRINDLE_AVX2 __attribute__((target("avx2,popcnt,bmi,bmi2")))

// For each 8-bit "keep" mask of eight bytes: the byte shuffle that packs the kept bytes to the front.
struct PackTable {
    std::array<std::uint64_t, 256> shuffle{};
    PackTable() {
        for (std::size_t mask = 0; mask < 256; ++mask) {
            std::uint64_t indices = 0x8080808080808080ULL;
            int w = 0;
            for (int byte = 0; byte < 8; ++byte) {
                if ((mask & (std::size_t{1} << byte)) != 0) {
                    indices &= ~(std::uint64_t{0xFF} << (8 * w));
                    indices |= std::uint64_t(byte) << (8 * w);
                    ++w;
                }
            }
            shuffle[mask] = indices;
        }
    }
};
const PackTable packTable;

bool UseVectorPass() {
    static const bool avx2 =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return avx2 && &detail::Kernels() == detail::Avx2Kernels();
}

// Packs the bytes of `x` whose bit is set in `keep` to out[j...]; writes 16 bytes from out + j at most.
TRINDLE_AVX2 inline void Pack16(__m128i x, std::uint32_t keep, char* out, std::int64_t& j) {
    const std::uint32_t low = keep & 0xFF;
    const std::uint32_t high = (keep >> 8) & 0xFF;
    const __m128i indices =
        _mm_set_epi64x(static_cast<long long>(packTable.shuffle[high] + 0x0808080808080808ULL),
                       static_cast<long long>(packTable.shuffle[low]));
    const __m128i packed = _mm_shuffle_epi8(x, indices);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), packed);
    j += _mm_popcnt_u32(low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_srli_si128(packed, 8));
    j += _mm_popcnt_u32(high);
}

// The targets, each in every byte of a vector: the single bytes (the last repeated where there are
// fewer than four) and the sequence's bytes.
struct VectorTargets {
    __m256i singles[4];
    __m256i seq[4];
};

TRINDLE_AVX2 inline VectorTargets Broadcast(const Targets& t) {
    VectorTargets v;
    for (int k = 0; k < 4; ++k) {
        v.singles[k] = _mm256_set1_epi8(static_cast<char>(
            t.singles[static_cast<std::size_t>(std::min(k, std::max(t.singleCount - 1, 0)))]));
        v.seq[k] = _mm256_set1_epi8(static_cast<char>(t.seq[static_cast<std::size_t>(k)]));
    }
    return v;
}

// The bytes of `v0` that are single targets, one bit each.
TRINDLE_AVX2 inline std::uint32_t SingleBits(const Targets& t, const VectorTargets& v, __m256i v0) {
    if (t.singleCount == 0)
        return 0;
    __m256i any = _mm256_cmpeq_epi8(v0, v.singles[0]);
    any = _mm256_or_si256(any, _mm256_cmpeq_epi8(v0, v.singles[1]));
    any = _mm256_or_si256(any, _mm256_cmpeq_epi8(v0, v.singles[2]));
    any = _mm256_or_si256(any, _mm256_cmpeq_epi8(v0, v.singles[3]));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(any));
}

// The bytes of the 32 at `b` where the sequence of `L` bytes begins, one bit each; `v0` and `v1`
// hold the bytes from b and from b + 1.
template <int L>
TRINDLE_AVX2 inline std::uint32_t SequenceStarts(const VectorTargets& v, const unsigned char* b, __m256i v0,
                                                 __m256i v1) {
    if constexpr (L >= 2) {
        __m256i m = _mm256_and_si256(_mm256_cmpeq_epi8(v0, v.seq[0]), _mm256_cmpeq_epi8(v1, v.seq[1]));
        if constexpr (L >= 3)
            m = _mm256_and_si256(
                m, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 2)), v.seq[2]));
        if constexpr (L >= 4)
            m = _mm256_and_si256(
                m, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 3)), v.seq[3]));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
    } else {
        return 0;
    }
}

// The skips in [i, i + 32) as bits, `skip` moved past them.
inline std::uint32_t SkippedBits(const std::int64_t*& skip, const std::int64_t* skipsEnd, std::int64_t i) {
    std::uint32_t skipped = 0;
    for (; skip != skipsEnd && *skip < i + 32; ++skip)
        skipped |= std::uint32_t{1} << (*skip - i);
    return skipped;
}

// 32 bytes a step, while a step reads and (writing) writes within bounds: up to `to`, three bytes of
// look-ahead before the buffer's end, and no more than `room` bytes written.
template <bool kWrite, int L, bool kCrLf>
TRINDLE_AVX2 void VectorPass(const Targets& t, const Utf8Text& text, std::int64_t to, char* out,
                             std::int64_t room, PassState& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.bytes);
    const std::int64_t last = std::min(to, text.size - 3);
    const std::int64_t* skipsEnd = text.skips.data() + text.skips.size();
    const VectorTargets targets = Broadcast(t);
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    std::uint64_t carry = (std::uint64_t{1} << s.run) - 1;
    std::int64_t i = s.i;
    const std::int64_t* skip = s.skip;
    PieceCounts c = s.counts;
    while (i + 32 <= last && (!kWrite || c.kept + 32 <= room)) {
        const unsigned char* b = p + i;
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
        std::uint32_t single = SingleBits(t, targets, v0);
        __m256i v1 = _mm256_setzero_si256();
        if constexpr (L >= 2 || kCrLf)
            v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 1));
        std::uint32_t starts = SequenceStarts<L>(targets, b, v0, v1);
        const std::uint32_t skipped = SkippedBits(skip, skipsEnd, i);
        single &= ~skipped;
        starts &= ~skipped;
        std::uint64_t removed = carry;
        for (int k = 0; k < L; ++k)
            removed |= std::uint64_t{starts} << k;
        carry = removed >> 32;
        const std::uint32_t keep = ~(static_cast<std::uint32_t>(removed) | single | skipped);
        if constexpr (kWrite) {
            Pack16(_mm256_castsi256_si128(v0), keep & 0xFFFF, out, c.kept);
            Pack16(_mm256_extracti128_si256(v0, 1), keep >> 16, out, c.kept);
        } else {
            c.kept += _mm_popcnt_u32(keep);
            c.singles += _mm_popcnt_u32(single);
            c.starts += _mm_popcnt_u32(starts);
            if constexpr (kCrLf) {
                const __m256i pairs = _mm256_and_si256(_mm256_cmpeq_epi8(v0, cr), _mm256_cmpeq_epi8(v1, lf));
                c.crLf += _mm_popcnt_u32(static_cast<std::uint32_t>(_mm256_movemask_epi8(pairs)) & ~skipped);
            }
        }
        i += 32;
    }
    s.i = i;
    s.skip = skip;
    s.run = static_cast<int>(_mm_popcnt_u64(carry));
    s.counts = c;
}

#else

bool UseVectorPass() { return false; }

#endif

// One pass over bytes [from, to), skips passed over: counting (kWrite false) or writing what is kept
// to `out`. `L` is the sequence's length (0: none). No sequence spans `from` or `to`.
template <bool kWrite, int L, bool kCrLf>
void Pass(const Targets& t, const Utf8Text& text, std::int64_t from, std::int64_t to, char* out,
          std::int64_t room, PieceCounts& counts) {
    PassState state;
    state.i = from;
    state.skip = std::lower_bound(text.skips.data(), text.skips.data() + text.skips.size(), from);
#if defined(TRINDLE_BYTES_AVX2)
    if (t.singleCount <= 4 && UseVectorPass())
        VectorPass<kWrite, L, kCrLf>(t, text, to, out, room, state);
#endif
    const auto* p = reinterpret_cast<const unsigned char*>(text.bytes);
    const std::int64_t size = text.size;
    const unsigned char s0 = t.seq[0], s1 = t.seq[1], s2 = t.seq[2], s3 = t.seq[3];
    const auto peek = [&](std::int64_t at) -> unsigned char { return at < size ? p[at] : 0; };
    const std::int64_t* skip = state.skip;
    const std::int64_t* skipsEnd = text.skips.data() + text.skips.size();
    std::int64_t kept = state.counts.kept, singles = state.counts.singles, starts = state.counts.starts,
                 crLf = state.counts.crLf;
    int run = state.run; // bytes of the sequence found last still to be removed
    std::int64_t i = state.i;
    const auto step = [&](unsigned char c, unsigned char n1, unsigned char n2, unsigned char n3) {
        bool start = false;
        if constexpr (L >= 2)
            start = c == s0 && n1 == s1 && (L < 3 || n2 == s2) && (L < 4 || n3 == s3);
        run = start ? L : run;
        const bool single = t.single[c];
        const bool removed = single || run > 0;
        run -= run > 0 ? 1 : 0;
        if constexpr (kWrite) {
            if (!removed)
                out[kept] = static_cast<char>(c);
            kept += removed ? 0 : 1;
        } else {
            kept += removed ? 0 : 1;
            singles += single ? 1 : 0;
            starts += start ? 1 : 0;
            if constexpr (kCrLf)
                crLf += (c == '\r' && n1 == '\n') ? 1 : 0;
        }
    };
    while (i < to) {
        const bool skipHere = skip != skipsEnd && *skip < to;
        const std::int64_t end = skipHere ? *skip : to;
        // Three bytes of look-ahead are there up to size - 3; the last few bytes peek with a bound.
        const std::int64_t fastEnd = std::max(i, std::min(end, size - 3));
        for (; i < fastEnd; ++i)
            step(p[i], p[i + 1], p[i + 2], p[i + 3]);
        for (; i < end; ++i)
            step(p[i], peek(i + 1), peek(i + 2), peek(i + 3));
        if (skipHere) {
            i = end + 1;
            ++skip;
        }
    }
    counts.kept = kept;
    counts.singles = singles;
    counts.starts = starts;
    counts.crLf = crLf;
}

template <bool kWrite, bool kCrLf>
void PassFor(const Targets& t, const Utf8Text& text, std::int64_t from, std::int64_t to, char* out,
             std::int64_t room, PieceCounts& counts) {
    switch (t.seqLength) {
    case 2:
        return Pass<kWrite, 2, kCrLf>(t, text, from, to, out, room, counts);
    case 3:
        return Pass<kWrite, 3, kCrLf>(t, text, from, to, out, room, counts);
    case 4:
        return Pass<kWrite, 4, kCrLf>(t, text, from, to, out, room, counts);
    default:
        return Pass<kWrite, 0, kCrLf>(t, text, from, to, out, room, counts);
    }
}

// No target spans a cut before byte `at`.
bool CleanCut(const Targets& t, const unsigned char* p, std::int64_t at) {
    return !utf8::IsContinuation(p[at]) && !(t.pair && p[at] == t.seq[1]);
}

std::vector<std::int64_t> Cuts(const Targets& t, const Utf8Text& text, int pieces) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.bytes);
    constexpr std::int64_t kFarthest = 64 * 1024;
    std::vector<std::int64_t> cuts{0};
    for (int k = 1; k < pieces; ++k) {
        std::int64_t at = std::max(cuts.back(), text.size * k / pieces);
        const std::int64_t limit = std::min(text.size, at + kFarthest);
        while (at < limit && !CleanCut(t, p, at))
            ++at;
        cuts.push_back(at < limit ? at : cuts.back());
    }
    cuts.push_back(text.size);
    return cuts;
}

// A CR directly before a skip: the pair or the CR LF test could span the skip.
bool CrBeforeSkip(const Utf8Text& text, unsigned char first) {
    return std::any_of(text.skips.begin(), text.skips.end(), [&](std::int64_t s) {
        return s > 0 && static_cast<unsigned char>(text.bytes[s - 1]) == first;
    });
}

struct Counted {
    std::vector<std::int64_t> cuts;
    std::vector<PieceCounts> pieces;
    std::int64_t kept = 0;
    std::int64_t removedUnits = 0;
    bool crLf = false;
};

template <bool kCrLf> Counted Count(const Targets& t, const Utf8Text& text, int pieces) {
    Counted c;
    c.cuts = Cuts(t, text, pieces);
    c.pieces.resize(static_cast<std::size_t>(pieces));
    ForEachPiece(pieces, [&](int k) {
        const auto piece = static_cast<std::size_t>(k);
        PassFor<false, kCrLf>(t, text, c.cuts[piece], c.cuts[piece + 1], nullptr, 0, c.pieces[piece]);
    });
    for (const PieceCounts& piece : c.pieces) {
        c.kept += piece.kept;
        c.removedUnits += piece.singles + piece.starts * t.seqUnits;
        c.crLf = c.crLf || piece.crLf > 0;
    }
    return c;
}

QByteArray Write(const Targets& t, const Utf8Text& text, const Counted& c) {
    QByteArray out(static_cast<qsizetype>(c.kept), Qt::Uninitialized);
    detail::AdviseHugePages(out.data(), static_cast<std::size_t>(out.size()));
    std::vector<std::int64_t> offsets{0};
    for (const PieceCounts& piece : c.pieces)
        offsets.push_back(offsets.back() + piece.kept);
    ForEachPiece(static_cast<int>(c.pieces.size()), [&](int k) {
        const auto piece = static_cast<std::size_t>(k);
        PieceCounts ignored;
        PassFor<true, false>(t, text, c.cuts[piece], c.cuts[piece + 1], out.data() + offsets[piece],
                             c.pieces[piece].kept, ignored);
    });
    return out;
}

bool SameTargets(const std::vector<QString>& a, const std::vector<QString>& b) {
    return std::all_of(a.begin(), a.end(),
                       [&](const QString& s) { return std::find(b.begin(), b.end(), s) != b.end(); }) &&
           std::all_of(b.begin(), b.end(),
                       [&](const QString& s) { return std::find(a.begin(), a.end(), s) != a.end(); });
}

} // namespace

Utf8RecipeOutcome EvaluateRecipeUtf8(const RemovalRecipe& recipe, const Utf8Text& text,
                                     const std::function<bool(QStringView question)>& confirm) {
    const std::optional<Targets> targets = Compile(recipe.targets);
    // The pre-test, where there is one, asks whether any target occurs: whether the removal
    // removes anything.
    if (!targets || (!recipe.preTest.empty() && !SameTargets(recipe.preTest, recipe.targets)))
        return {};
    const bool ask = !recipe.confirmation.isEmpty();
    if ((targets->pair && CrBeforeSkip(text, targets->seq[0])) || (ask && CrBeforeSkip(text, '\r')))
        return {};
    const int pieces = PiecesFor(text.size);
    const Counted counted = ask ? Count<true>(*targets, text, pieces) : Count<false>(*targets, text, pieces);
    Utf8RecipeOutcome outcome;
    outcome.done = true;
    if (!recipe.preTest.empty() && counted.removedUnits == 0)
        return outcome;
    // Without a way to ask, the answer is not Yes.
    if (ask && counted.crLf && !(confirm && confirm(recipe.confirmation)))
        return outcome;
    outcome.result = Utf8Removal{Write(*targets, text, counted), counted.removedUnits};
    return outcome;
}

namespace detail {

std::optional<Utf8Removal> RemoveUtf8InPieces(std::span<const QString> targets, const Utf8Text& text,
                                              int pieces) {
    const std::optional<Targets> t = Compile(targets);
    if (!t || (t->pair && CrBeforeSkip(text, t->seq[0])))
        return std::nullopt;
    const Counted counted = Count<false>(*t, text, std::max(pieces, 1));
    return Utf8Removal{Write(*t, text, counted), counted.removedUnits};
}

} // namespace detail
} // namespace trindle::engine
