/*
 * Searches forward for a byte string of two or more bytes by proposing positions where its first
 * and last bytes both fit, then comparing the whole string there. Find drives the loop:
 * NextCandidate proposes, Matches confirms or adds its cost to a running total, and once that
 * total outgrows the distance scanned, memmem takes over. The totals and the switch live in the
 * searcher, so they carry over from one Find call to the next.
 */
#include "engine/byte_searcher.h"

#include "engine/unit_kernels.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRINDLE_BYTES_AVX2 1
#include <immintrin.h>
#endif

namespace trindle::engine::detail {
namespace {

// Failed checks may cost this much more than the scan before the searcher turns to memmem.
constexpr std::int64_t kSlack = 64 * 1024;

#if defined(TRINDLE_BYTES_AVX2)

// Lets one function use these instructions while the rest of the file keeps the build's baseline,
// so it may run only after UseVectorFilter() has said yes.
#define TRINDLE_AVX2 __attribute__((target("avx2,bmi")))

bool UseVectorFilter() {
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
    return avx2 && &Kernels() == Avx2Kernels();
}

// First p in [from, last] with s[p] == first and s[p + gap] == final, or -1; s[last + gap] is the
// last byte read.
TRINDLE_AVX2 std::int64_t NextCandidateAvx2(const unsigned char* s, std::int64_t from, std::int64_t last,
                                            unsigned char first, unsigned char final, std::int64_t gap) {
    const __m256i a = _mm256_set1_epi8(static_cast<char>(first));
    const __m256i b = _mm256_set1_epi8(static_cast<char>(final));
    std::int64_t p = from;
    // A block is taken only if all 32 starts are at most `last`, which keeps the second load
    // within s[last + gap]. With last = 40, one block covers 0 to 31 and the tail loop 32 to 40.
    for (; p + 32 <= last + 1; p += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + p));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + p + gap));
        const auto mask = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(y, b))));
        // Bit i stands for position p + i, so the lowest set bit is the earliest candidate.
        if (mask != 0)
            return p + _tzcnt_u32(mask);
    }
    for (; p <= last; ++p) {
        if (s[p] == first && s[p + gap] == final)
            return p;
    }
    return -1;
}

#else

bool UseVectorFilter() { return false; }

#endif

} // namespace

ByteSearcher::ByteSearcher(std::string_view find) : find_(find), vector_(UseVectorFilter()) {}

std::int64_t ByteSearcher::NextCandidate(const unsigned char* s, std::int64_t from, std::int64_t last) const {
    const auto first = static_cast<unsigned char>(find_.front());
    const auto final = static_cast<unsigned char>(find_.back());
    const std::int64_t gap = Length() - 1;
#if defined(TRINDLE_BYTES_AVX2)
    if (vector_)
        return NextCandidateAvx2(s, from, last, first, final, gap);
#endif
    for (std::int64_t p = from; p <= last; ++p) {
        const void* hit = std::memchr(s + p, first, static_cast<std::size_t>(last + 1 - p));
        if (hit == nullptr)
            return -1;
        p = static_cast<const unsigned char*>(hit) - s;
        if (s[p + gap] == final)
            return p;
    }
    return -1;
}

// Compared a block at a time, so that a candidate that fails early is charged what it cost.
bool ByteSearcher::Matches(const char* at) {
    constexpr std::int64_t kBlock = 32;
    const std::int64_t m = Length();
    for (std::int64_t k = 0; k < m; k += kBlock) {
        const std::int64_t block = std::min(kBlock, m - k);
        if (std::memcmp(at + k, find_.data() + k, static_cast<std::size_t>(block)) != 0) {
            // A mismatch at byte 40 of a 100-byte string passes the first block, fails the second
            // and is charged 64.
            wasted_ += k + block;
            return false;
        }
    }
    return true;
}

std::int64_t ByteSearcher::Find(const char* s, std::int64_t n, std::int64_t from) {
    const std::int64_t m = Length();
    from = std::max<std::int64_t>(from, 0);
    // Also covers a `from` beyond n, where the difference is negative.
    if (m == 0 || n - from < m)
        return -1;
    if (m == 1) {
        const void* hit = std::memchr(s + from, find_.front(), static_cast<std::size_t>(n - from));
        return hit != nullptr ? static_cast<const char*>(hit) - s : -1;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(s);
    const std::int64_t last = n - m;
    std::int64_t p = from;
    while (!useMemmem_) {
        const std::int64_t candidate = NextCandidate(bytes, p, last);
        scanned_ += (candidate < 0 ? last + 1 : candidate + 1) - p;
        if (candidate < 0)
            return -1;
        if (Matches(s + candidate))
            return candidate;
        // Advances by one, not by m, since an occurrence may overlap the failed candidate.
        p = candidate + 1;
        // Never reset: later calls go straight to memmem. With 1000 positions scanned, the switch
        // needs more than 66536 wasted bytes.
        useMemmem_ = wasted_ > scanned_ + kSlack;
    }
    const void* hit = ::memmem(s + p, static_cast<std::size_t>(n - p), find_.data(), find_.size());
    return hit != nullptr ? static_cast<const char*>(hit) - s : -1;
}

} // namespace trindle::engine::detail
