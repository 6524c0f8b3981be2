// Inner loops over raw UTF-16 code units, in a portable scalar form and, on x86-64, an AVX2 form
// chosen at run time. The operations above them decide what to do; these only move and compare units.
#pragma once

#include <QtGlobal>

namespace trindle::engine::detail {

struct UnitKernels {
    // Copies src[0, n) to dst, leaving out every unit equal to a or to b (pass a == b for one unit).
    // dst may equal src (in place). Nothing is written at dst[room] or beyond; room must be at least
    // the number of units kept (n always is), and when it is exactly that, the units after dst's
    // part may belong to another thread. Returns the number of units written.
    qsizetype (*DropUnits)(const char16_t* src, qsizetype n, char16_t a, char16_t b, char16_t* dst,
                           qsizetype room);

    // Copies src[0, n) to dst, leaving out every pair a, b (a != b, so pairs never overlap). dst may
    // equal src; room as for DropUnits. Returns the number of units written.
    qsizetype (*DropPairs)(const char16_t* src, qsizetype n, char16_t a, char16_t b, char16_t* dst,
                           qsizetype room);

    // Number of units equal to a or to b (pass a == b for one unit).
    qsizetype (*CountUnits)(const char16_t* s, qsizetype n, char16_t a, char16_t b);

    // Number of positions i with s[i] == a and s[i + 1] == b (a != b).
    qsizetype (*CountPairs)(const char16_t* s, qsizetype n, char16_t a, char16_t b);

    // Index of the first unit equal to a or to b, or n.
    qsizetype (*FindUnit)(const char16_t* s, qsizetype n, char16_t a, char16_t b);

    // Index of the first pair a, b (a != b), or n.
    qsizetype (*FindPair)(const char16_t* s, qsizetype n, char16_t a, char16_t b);

    // First p in [from, to) with s[p] in first[0..3] and s[p + gap] in last[0..3], or to. The caller
    // guarantees that s[to - 1 + gap] is readable. Unused set slots repeat a used value.
    qsizetype (*FindCandidate)(const char16_t* s, qsizetype from, qsizetype to, const char16_t* first,
                               const char16_t* last, qsizetype gap);

    // Mirrors the units of s from i on while they are "plain" (each unit a character of its own, see
    // IsPlainUnit), writing s[k] to out[n - 1 - k] with every CR LF pair kept in reading order (the
    // vector form also takes a plain letter with one kana voiced mark, U+3099 or U+309A, as one
    // character). Needs i >= 1 at a character boundary; stops at a character boundary before the
    // first unit it does not take, or near the end, and returns where it stopped.
    qsizetype (*MirrorPlain)(const char16_t* s, qsizetype n, qsizetype i, char16_t* out);
};

// The kernels in use: AVX2 where the processor has it, unless scalar ones were asked for.
const UnitKernels& Kernels();

// Tests and benchmarks switch between the two forms to check that they agree.
void UseScalarKernels(bool scalar);
bool Avx2Available();

const UnitKernels& ScalarKernels();
const UnitKernels* Avx2Kernels(); // null where the processor or the build lacks AVX2

// Units that are always a character of their own and never join a neighbour (MirrorPlain's set):
// ASCII and Latin up to U+02FF but the soft hyphen, CJK punctuation before the ideographic
// iteration marks, kana (without the combining voiced marks) through the CJK ideographs, and the
// full-width forms up to the half-width katakana voiced marks.
constexpr bool IsPlainUnit(char16_t u) {
    return (u < 0x0300 && u != 0x00AD) || (u >= 0x3000 && u < 0x302A) || (u >= 0x3040 && u < 0x3099) ||
           (u >= 0x309B && u < 0xA000) || (u >= 0xFF01 && u < 0xFF9E);
}

} // namespace trindle::engine::detail
