// The AVX2 form of the unit kernels: sixteen units a step. Only functions marked with the target
// attribute use AVX2 instructions, so this file builds with the project's ordinary flags and runs
// only where the processor reports AVX2.
#include "engine/unit_kernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRINDLE_HAVE_AVX2_KERNELS 1
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>
#endif

namespace trindle::engine::detail {

#if defined(TRINDLE_HAVE_AVX2_KERNELS)
namespace {

#define TRINDLE_AVX2 __attribute__((target("avx2,popcnt,bmi,bmi2")))

// For each 8-bit "keep" mask of eight units: the byte shuffle that packs the kept units to the front.
struct CompactTable {
    alignas(16) std::array<std::array<unsigned char, 16>, 256> shuffle{};
    CompactTable() {
        for (std::size_t mask = 0; mask < 256; ++mask) {
            std::size_t w = 0;
            for (std::size_t unit = 0; unit < 8; ++unit) {
                if (mask & (std::size_t{1} << unit)) {
                    shuffle[mask][w++] = static_cast<unsigned char>(2 * unit);
                    shuffle[mask][w++] = static_cast<unsigned char>(2 * unit + 1);
                }
            }
            while (w < 16)
                shuffle[mask][w++] = 0x80;
        }
    }
};
const CompactTable compactTable;

TRINDLE_AVX2 inline __m256i Load(const char16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
TRINDLE_AVX2 inline void Store(char16_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
TRINDLE_AVX2 inline __m256i Splat(char16_t u) { return _mm256_set1_epi16(static_cast<short>(u)); }

// One bit a unit: bit k set when unit k of the 16-bit lanes is all ones.
TRINDLE_AVX2 inline unsigned UnitMask(__m256i v) {
    const __m256i packed = _mm256_packs_epi16(v, _mm256_setzero_si256());
    // packs works within 128-bit lanes: bytes 0-7 hold units 0-7, bytes 16-23 units 8-15.
    const unsigned bytes = static_cast<unsigned>(_mm256_movemask_epi8(packed));
    return (bytes & 0xFFu) | ((bytes >> 8) & 0xFF00u);
}

// Writes the units of v whose bit is set in keep (16 bits), packed, at dst; returns how many.
TRINDLE_AVX2 inline qsizetype CompactStore(__m256i v, unsigned keep, char16_t* dst) {
    const unsigned lowKeep = keep & 0xFFu;
    const unsigned highKeep = keep >> 8;
    const __m128i lo = _mm256_castsi256_si128(v);
    const __m128i hi = _mm256_extracti128_si256(v, 1);
    const __m128i loPacked = _mm_shuffle_epi8(
        lo, _mm_load_si128(reinterpret_cast<const __m128i*>(compactTable.shuffle[lowKeep].data())));
    const __m128i hiPacked = _mm_shuffle_epi8(
        hi, _mm_load_si128(reinterpret_cast<const __m128i*>(compactTable.shuffle[highKeep].data())));
    const qsizetype loCount = __builtin_popcount(lowKeep);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), loPacked);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + loCount), hiPacked);
    return loCount + __builtin_popcount(highKeep);
}

// compactStore for the last units of the room: the packed units go through a buffer of our own, so
// that only the kept ones reach dst.
TRINDLE_AVX2 inline qsizetype CompactStoreExact(__m256i v, unsigned keep, char16_t* dst) {
    char16_t packed[16];
    const qsizetype count = CompactStore(v, keep, packed);
    std::memcpy(dst, packed, std::size_t(count) * sizeof(char16_t));
    return count;
}

// The blocks store sixteen units whatever they keep, so a block is written exactly once fewer than
// sixteen units of room are left.
TRINDLE_AVX2 qsizetype DropUnits(const char16_t* src, qsizetype n, char16_t a, char16_t b, char16_t* dst,
                                 qsizetype room) {
    const __m256i va = Splat(a);
    const __m256i vb = Splat(b);
    qsizetype i = 0;
    qsizetype w = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = Load(src + i);
        const __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi16(v, va), _mm256_cmpeq_epi16(v, vb));
        if (w + 16 > room) {
            w += CompactStoreExact(v, ~UnitMask(hit) & 0xFFFFu, dst + w);
        } else if (_mm256_testz_si256(hit, hit)) {
            Store(dst + w, v);
            w += 16;
        } else {
            w += CompactStore(v, ~UnitMask(hit) & 0xFFFFu, dst + w);
        }
    }
    for (; i < n && w < room; ++i) {
        const char16_t u = src[i];
        dst[w] = u;
        w += (u != a && u != b);
    }
    return w;
}

TRINDLE_AVX2 qsizetype DropPairs(const char16_t* src, qsizetype n, char16_t a, char16_t b, char16_t* dst,
                                 qsizetype room) {
    const __m256i va = Splat(a);
    const __m256i vb = Splat(b);
    qsizetype i = 0;
    qsizetype w = 0;
    unsigned carry = 0; // the first unit of this block is the second half of a pair
    for (; i + 17 <= n; i += 16) {
        const __m256i v = Load(src + i);
        const __m256i next = Load(src + i + 1);
        const __m256i starts = _mm256_and_si256(_mm256_cmpeq_epi16(v, va), _mm256_cmpeq_epi16(next, vb));
        const unsigned m = UnitMask(starts);
        const unsigned drop = (m | (m << 1) | carry) & 0xFFFFu;
        carry = (m >> 15) & 1u;
        if (w + 16 > room) {
            w += CompactStoreExact(v, ~drop & 0xFFFFu, dst + w);
        } else if (drop == 0) {
            Store(dst + w, v);
            w += 16;
        } else {
            w += CompactStore(v, ~drop & 0xFFFFu, dst + w);
        }
    }
    if (carry)
        ++i;
    while (i < n) {
        if (src[i] == a && i + 1 < n && src[i + 1] == b) {
            i += 2;
            continue;
        }
        dst[w++] = src[i++];
    }
    return w;
}

TRINDLE_AVX2 qsizetype CountUnits(const char16_t* s, qsizetype n, char16_t a, char16_t b) {
    const __m256i va = Splat(a);
    const __m256i vb = Splat(b);
    qsizetype i = 0;
    qsizetype bits = 0; // two mask bits a unit
    for (; i + 16 <= n; i += 16) {
        const __m256i v = Load(s + i);
        const __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi16(v, va), _mm256_cmpeq_epi16(v, vb));
        bits += __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(hit)));
    }
    qsizetype count = bits / 2;
    for (; i < n; ++i)
        count += (s[i] == a || s[i] == b);
    return count;
}

TRINDLE_AVX2 qsizetype CountPairs(const char16_t* s, qsizetype n, char16_t a, char16_t b) {
    const __m256i va = Splat(a);
    const __m256i vb = Splat(b);
    qsizetype i = 0;
    qsizetype bits = 0;
    for (; i + 17 <= n; i += 16) {
        const __m256i hit =
            _mm256_and_si256(_mm256_cmpeq_epi16(Load(s + i), va), _mm256_cmpeq_epi16(Load(s + i + 1), vb));
        bits += __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(hit)));
    }
    qsizetype count = bits / 2;
    for (; i + 1 < n; ++i)
        count += (s[i] == a && s[i + 1] == b);
    return count;
}

TRINDLE_AVX2 qsizetype FindUnit(const char16_t* s, qsizetype n, char16_t a, char16_t b) {
    const __m256i va = Splat(a);
    const __m256i vb = Splat(b);
    qsizetype i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = Load(s + i);
        const __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi16(v, va), _mm256_cmpeq_epi16(v, vb));
        const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(hit));
        if (m)
            return i + __builtin_ctz(m) / 2;
    }
    for (; i < n; ++i) {
        if (s[i] == a || s[i] == b)
            return i;
    }
    return n;
}

TRINDLE_AVX2 qsizetype FindPair(const char16_t* s, qsizetype n, char16_t a, char16_t b) {
    const __m256i va = Splat(a);
    const __m256i vb = Splat(b);
    qsizetype i = 0;
    for (; i + 17 <= n; i += 16) {
        const __m256i hit =
            _mm256_and_si256(_mm256_cmpeq_epi16(Load(s + i), va), _mm256_cmpeq_epi16(Load(s + i + 1), vb));
        const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(hit));
        if (m)
            return i + __builtin_ctz(m) / 2;
    }
    for (; i + 1 < n; ++i) {
        if (s[i] == a && s[i + 1] == b)
            return i;
    }
    return n;
}

TRINDLE_AVX2 inline __m256i InSet1(__m256i v, __m256i s0) { return _mm256_cmpeq_epi16(v, s0); }

TRINDLE_AVX2 inline __m256i InSet4(__m256i v, __m256i s0, __m256i s1, __m256i s2, __m256i s3) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(v, s0), _mm256_cmpeq_epi16(v, s1)),
                           _mm256_or_si256(_mm256_cmpeq_epi16(v, s2), _mm256_cmpeq_epi16(v, s3)));
}

bool InSet(char16_t u, const char16_t* set) {
    return u == set[0] || u == set[1] || u == set[2] || u == set[3];
}

TRINDLE_AVX2 qsizetype FindCandidate(const char16_t* s, qsizetype from, qsizetype to, const char16_t* first,
                                     const char16_t* last, qsizetype gap) {
    qsizetype p = from;
    const bool single = first[1] == first[0] && first[2] == first[0] && first[3] == first[0] &&
                        last[1] == last[0] && last[2] == last[0] && last[3] == last[0];
    const __m256i f0 = Splat(first[0]), l0 = Splat(last[0]);
    if (single) {
        for (; p + 16 <= to; p += 16) {
            const __m256i hit = _mm256_and_si256(InSet1(Load(s + p), f0), InSet1(Load(s + p + gap), l0));
            const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(hit));
            if (m)
                return p + __builtin_ctz(m) / 2;
        }
    } else {
        const __m256i f1 = Splat(first[1]), f2 = Splat(first[2]), f3 = Splat(first[3]);
        const __m256i l1 = Splat(last[1]), l2 = Splat(last[2]), l3 = Splat(last[3]);
        for (; p + 16 <= to; p += 16) {
            const __m256i hit = _mm256_and_si256(InSet4(Load(s + p), f0, f1, f2, f3),
                                                 InSet4(Load(s + p + gap), l0, l1, l2, l3));
            const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(hit));
            if (m)
                return p + __builtin_ctz(m) / 2;
        }
    }
    for (; p < to; ++p) {
        if (InSet(s[p], first) && InSet(s[p + gap], last))
            return p;
    }
    return to;
}

// Lanes of v that lie in [lo, lo + len), as all-ones units: v - lo < len unsigned, which is a signed
// comparison once both sides are moved down by 0x8000 (folded into the constants).
TRINDLE_AVX2 inline __m256i InRange(__m256i v, char16_t lo, char16_t len) {
    const __m256i shifted = _mm256_sub_epi16(v, Splat(static_cast<char16_t>(lo + 0x8000)));
    return _mm256_cmpgt_epi16(Splat(static_cast<char16_t>(len - 0x8000)), shifted);
}

TRINDLE_AVX2 inline __m256i PlainUnits(__m256i v) {
    __m256i plain = _mm256_or_si256(InRange(v, 0x0000, 0x00AD), InRange(v, 0x00AE, 0x0300 - 0x00AE));
    plain = _mm256_or_si256(plain, InRange(v, 0x3000, 0x302A - 0x3000));
    plain = _mm256_or_si256(plain, InRange(v, 0x3040, 0x3099 - 0x3040));
    plain = _mm256_or_si256(plain, InRange(v, 0x309B, 0xA000 - 0x309B));
    plain = _mm256_or_si256(plain, InRange(v, 0xFF01, 0xFF9E - 0xFF01));
    return plain;
}

// The combining voiced and semi-voiced sound marks, U+3099 and U+309A, which decomposed kana carry.
TRINDLE_AVX2 inline __m256i KanaMarks(__m256i v) { return InRange(v, 0x3099, 2); }

// The controls among the plain units, which take no mark.
TRINDLE_AVX2 inline __m256i ControlUnits(__m256i v) {
    return _mm256_or_si256(InRange(v, 0x0000, 0x0020), InRange(v, 0x007F, 0x0021));
}

// IsPlainUnit as one bit a unit: the test of the unit after each block, without the branches that
// mixed text would send the wrong way.
struct PlainTable {
    std::array<std::uint64_t, 1024> bits{};
    PlainTable() {
        for (unsigned u = 0; u < 0x10000; ++u) {
            if (IsPlainUnit(char16_t(u)))
                bits[u >> 6] |= std::uint64_t(1) << (u & 63);
        }
    }
    bool Has(char16_t u) const { return (bits[u >> 6] >> (u & 63)) & 1; }
};
const PlainTable plainTable;

TRINDLE_AVX2 qsizetype MirrorPlain(const char16_t* s, qsizetype n, qsizetype i, char16_t* out) {
    const __m256i cr = Splat(u'\r');
    const __m256i lf = Splat(u'\n');
    // Reverses the eight units of each 128-bit lane; the lanes are swapped separately.
    const __m256i reverseUnits = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14,
                                                  15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    const auto isMark = [](char16_t u) { return u == 0x3099 || u == 0x309A; };
    // A block s[i, i + 16) is written when each unit is plain, or a kana mark right after a base and
    // before a unit that is no mark (the two are one character, kept in order like a CR LF pair), and
    // s[i + 16] is plain. This is the scalar form's rule with decomposed kana added. When only
    // s[i + 16] fails, being the mark of the base in the last lane, the block is written anyway and
    // the next one starts at that base: its store puts the base and its mark in their places over
    // the first. The rule is worked out on one bit a unit.
    qsizetype step = 16;
    for (; i + 17 <= n; i += step) {
        step = 16;
        const __m256i v = Load(s + i);
        const __m256i next = Load(s + i + 1);
        const __m256i prev = Load(s + i - 1);
        const unsigned plain = UnitMask(PlainUnits(v));
        const bool nextPlain = plainTable.Has(s[i + 16]);
        __m256i marks = _mm256_setzero_si256();
        __m256i nextMarks = _mm256_setzero_si256();
        if (plain != 0xFFFFu || !nextPlain) {
            marks = KanaMarks(v);
            const unsigned mark = UnitMask(marks);
            const unsigned base = plain & ~UnitMask(ControlUnits(v));
            const bool nextMark = isMark(s[i + 16]);
            const unsigned markAfter = (mark >> 1) | (nextMark ? 0x8000u : 0u);
            const unsigned markOk = mark & (base << 1) & ~markAfter & 0xFFFEu;
            if (((plain | markOk) & 0xFFFFu) != 0xFFFFu)
                break;
            if (!nextPlain) {
                if (!nextMark || (base & 0x8000u) == 0)
                    break;
                step = 15;
            }
            nextMarks = KanaMarks(next);
        }
        const __m256i pairStart = _mm256_and_si256(_mm256_cmpeq_epi16(v, cr), _mm256_cmpeq_epi16(next, lf));
        const __m256i pairEnd = _mm256_and_si256(_mm256_cmpeq_epi16(v, lf), _mm256_cmpeq_epi16(prev, cr));
        __m256i swapped = _mm256_blendv_epi8(v, lf, pairStart);
        swapped = _mm256_blendv_epi8(swapped, cr, pairEnd);
        // Base and mark trade places, so that the reversal puts them back in reading order.
        swapped = _mm256_blendv_epi8(swapped, next, nextMarks);
        swapped = _mm256_blendv_epi8(swapped, prev, marks);
        const __m256i reversed = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(swapped, reverseUnits), 0x4E);
        Store(out + n - 16 - i, reversed);
    }
    return ScalarKernels().MirrorPlain(s, n, i, out);
}

} // namespace

const UnitKernels* Avx2Kernels() {
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("bmi2") ||
        !__builtin_cpu_supports("popcnt")) {
        return nullptr;
    }
    static const UnitKernels kernels{DropUnits, DropPairs, CountUnits,    CountPairs,
                                     FindUnit,  FindPair,  FindCandidate, MirrorPlain};
    return &kernels;
}

#else

const UnitKernels* Avx2Kernels() { return nullptr; }

#endif

} // namespace trindle::engine::detail
