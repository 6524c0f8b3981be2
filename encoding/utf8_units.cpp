#include "encoding/utf8_units.h"

#include "engine/utf8_bytes.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRINDLE_HAVE_AVX2_COUNT 1
#include <immintrin.h>
#endif

namespace trindle::platform {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

using engine::utf8::UnitsOfByte;

// Per-lane units of eight bytes: each byte lane gets 1 - continuation + four-byte lead, 0 to 2.
std::uint64_t LaneUnits(std::uint64_t w) {
    // A continuation byte is 10xxxxxx: bit 7 set and bit 6 clear.
    const std::uint64_t continuation = ((w & ~(w << 1)) >> 7) & kOnes;
    // A four-byte lead is 11110xxx; every byte >= 0xF0 counts (valid UTF-8 has only 0xF0-0xF4).
    const std::uint64_t high4 = ((w & (w << 1) & (w << 2) & (w << 3)) >> 7) & kOnes;
    return kOnes - continuation + high4;
}

// Adds up eight byte lanes of at most 255 each.
std::int64_t SumLanes(std::uint64_t lanes) {
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFULL;
    const std::uint64_t pairs = (lanes & kEvenBytes) + ((lanes >> 8) & kEvenBytes);
    return static_cast<std::int64_t>((pairs * 0x0001000100010001ULL) >> 48);
}

std::uint64_t Load(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The units of `words` consecutive words, at most kBlockWords (so that no lane passes 255).
constexpr int kBlockWords = 64;

std::int64_t BlockUnits(const char* p, int words) {
    std::uint64_t lanes = 0;
    for (int k = 0; k < words; ++k)
        lanes += LaneUnits(Load(p + 8 * k));
    return SumLanes(lanes);
}

std::int64_t CrLfPairsScalar(const char* bytes, std::int64_t size) {
    std::int64_t pairs = 0;
    for (std::int64_t i = 0; i + 1 < size; ++i)
        pairs += (bytes[i] == '\r' && bytes[i + 1] == '\n') ? 1 : 0;
    return pairs;
}

#if defined(TRINDLE_HAVE_AVX2_COUNT)
__attribute__((target("avx2,popcnt"))) std::int64_t CrLfPairsAvx2(const char* bytes, std::int64_t size) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    std::int64_t pairs = 0;
    std::int64_t i = 0;
    for (; i + 33 <= size; i += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 1));
        const __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(here, cr), _mm256_cmpeq_epi8(next, lf));
        pairs += __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(hit)));
    }
    return pairs + CrLfPairsScalar(bytes + i, size - i);
}
#endif

// Line ends from `from` on, carrying the count and the start of the current line in `ends`.
void LineEndsScalar(const char* bytes, std::int64_t from, std::int64_t size, LineEnds& ends,
                    std::int64_t& lineStart) {
    for (std::int64_t i = from; i < size; ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == size || bytes[i + 1] != '\n'))) {
            ++ends.lines;
            ends.longest = std::max(ends.longest, i + 1 - lineStart);
            lineStart = i + 1;
        }
    }
}

#if defined(TRINDLE_HAVE_AVX2_COUNT)
// A line end is an LF or a CR whose next byte is no LF: the next bytes come from a second load one
// byte on, so a block needs one byte after it and the last block goes to the scalar loop.
__attribute__((target("avx2,bmi"))) void LineEndsAvx2(const char* bytes, std::int64_t size, LineEnds& ends,
                                                      std::int64_t& lineStart, std::int64_t& done) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    std::int64_t i = 0;
    for (; i + 33 <= size; i += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 1));
        const __m256i end =
            _mm256_or_si256(_mm256_cmpeq_epi8(here, lf),
                            _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lf), _mm256_cmpeq_epi8(here, cr)));
        auto mask = static_cast<unsigned>(_mm256_movemask_epi8(end));
        while (mask != 0) {
            const std::int64_t at = i + __builtin_ctz(mask) + 1;
            ++ends.lines;
            ends.longest = std::max(ends.longest, at - lineStart);
            lineStart = at;
            mask &= mask - 1;
        }
    }
    done = i;
}
#endif

#if defined(TRINDLE_HAVE_AVX2_COUNT)
// Thirty-two bytes a step: continuation bytes (0x80-0xBF, below -64 as signed bytes) and four-byte
// leads (0xF0 and up, unsigned) are counted in byte lanes, added up before a lane can overflow.
__attribute__((target("avx2"))) std::int64_t Utf16UnitsAvx2(const char* bytes, std::int64_t size) {
    const __m256i belowLead = _mm256_set1_epi8(-64);
    const __m256i fourLead = _mm256_set1_epi8(static_cast<char>(0xF0));
    std::int64_t continuation = 0;
    std::int64_t four = 0;
    std::int64_t i = 0;
    while (i + 32 <= size) {
        __m256i cont8 = _mm256_setzero_si256();
        __m256i four8 = _mm256_setzero_si256();
        for (int k = 0; k < 255 && i + 32 <= size; ++k, i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
            cont8 = _mm256_sub_epi8(cont8, _mm256_cmpgt_epi8(belowLead, v));
            four8 = _mm256_sub_epi8(four8, _mm256_cmpeq_epi8(_mm256_max_epu8(v, fourLead), v));
        }
        const __m256i zero = _mm256_setzero_si256();
        const __m256i sums = _mm256_add_epi64(_mm256_sad_epu8(cont8, zero),
                                              _mm256_slli_epi64(_mm256_sad_epu8(four8, zero), 32));
        alignas(32) std::uint64_t lanes[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
        for (const std::uint64_t lane : lanes) {
            continuation += static_cast<std::int64_t>(lane & 0xFFFFFFFFu);
            four += static_cast<std::int64_t>(lane >> 32);
        }
    }
    std::int64_t units = i - continuation + four;
    for (; i < size; ++i)
        units += UnitsOfByte(static_cast<unsigned char>(bytes[i]));
    return units;
}
#endif

} // namespace

std::int64_t CrLfPairsIn(const char* bytes, std::int64_t size) {
#if defined(TRINDLE_HAVE_AVX2_COUNT)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (avx2)
        return CrLfPairsAvx2(bytes, size);
#endif
    return CrLfPairsScalar(bytes, size);
}

LineEnds LineEndsIn(const char* bytes, std::int64_t size) {
    LineEnds ends;
    std::int64_t lineStart = 0;
    std::int64_t done = 0;
#if defined(TRINDLE_HAVE_AVX2_COUNT)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
    if (avx2)
        LineEndsAvx2(bytes, size, ends, lineStart, done);
#endif
    LineEndsScalar(bytes, done, size, ends, lineStart);
    ends.longest = std::max(ends.longest, size - lineStart);
    return ends;
}

std::int64_t Utf16UnitsIn(const char* bytes, std::int64_t size) {
#if defined(TRINDLE_HAVE_AVX2_COUNT)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && size >= 256)
        return Utf16UnitsAvx2(bytes, size);
#endif
    std::int64_t units = 0;
    std::int64_t i = 0;
    for (; i + 8 * kBlockWords <= size; i += 8 * kBlockWords)
        units += BlockUnits(bytes + i, kBlockWords);
    for (; i + 8 <= size; i += 8)
        units += BlockUnits(bytes + i, 1);
    for (; i < size; ++i)
        units += UnitsOfByte(static_cast<unsigned char>(bytes[i]));
    return units;
}

std::int64_t Utf8OffsetOfUnits(const char* bytes, std::int64_t size, std::int64_t units, bool roundUp,
                               std::int64_t* passed) {
    std::int64_t count = 0;
    std::int64_t i = 0;
    // Whole blocks, then whole words, while they cannot reach the target (a word adds at most 16).
    while (i + 8 * kBlockWords <= size && count + 16 * kBlockWords < units) {
        count += BlockUnits(bytes + i, kBlockWords);
        i += 8 * kBlockWords;
    }
    while (i + 8 <= size && count + 16 < units) {
        count += BlockUnits(bytes + i, 1);
        i += 8;
    }
    // The last word may have ended inside a character whose lead byte (and so its units) it
    // counted: step over the rest of that character.
    while (i < size && engine::utf8::IsContinuation(bytes[i]))
        ++i;
    while (i < size && count < units) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int width = engine::utf8::LengthOfValidLead(lead);
        const int charUnits = width == 4 ? 2 : 1;
        if (count + charUnits > units && !roundUp) {
            break; // the target falls between the halves of a pair
        }
        count += charUnits;
        i += width;
    }
    if (i > size)
        i = size;
    if (passed != nullptr)
        *passed = count;
    return i;
}

} // namespace trindle::platform
