// The portable form of the unit kernels: plain loops that any compiler and processor run.
#include "engine/unit_kernels.h"

namespace trindle::engine::detail {
namespace {

qsizetype DropUnits(const char16_t* src, qsizetype n, char16_t a, char16_t b, char16_t* dst, qsizetype room) {
    // Each unit is written before it is known to be kept, which keeps the loop free of branches; the
    // write goes one unit past the last one kept, so it stops once the room is full: every unit
    // after that is one to leave out.
    qsizetype w = 0;
    for (qsizetype i = 0; i < n && w < room; ++i) {
        const char16_t u = src[i];
        dst[w] = u;
        w += (u != a && u != b);
    }
    return w;
}

qsizetype DropPairs(const char16_t* src, qsizetype n, char16_t a, char16_t b, char16_t* dst,
                    qsizetype /*room: writes only what it keeps*/) {
    qsizetype w = 0;
    qsizetype i = 0;
    while (i < n) {
        if (src[i] == a && i + 1 < n && src[i + 1] == b) {
            i += 2;
            continue;
        }
        dst[w++] = src[i++];
    }
    return w;
}

qsizetype CountUnits(const char16_t* s, qsizetype n, char16_t a, char16_t b) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < n; ++i)
        count += (s[i] == a || s[i] == b);
    return count;
}

qsizetype CountPairs(const char16_t* s, qsizetype n, char16_t a, char16_t b) {
    qsizetype count = 0;
    for (qsizetype i = 0; i + 1 < n; ++i)
        count += (s[i] == a && s[i + 1] == b);
    return count;
}

qsizetype FindUnit(const char16_t* s, qsizetype n, char16_t a, char16_t b) {
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == a || s[i] == b)
            return i;
    }
    return n;
}

qsizetype FindPair(const char16_t* s, qsizetype n, char16_t a, char16_t b) {
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (s[i] == a && s[i + 1] == b)
            return i;
    }
    return n;
}

bool InSet(char16_t u, const char16_t* set) {
    return u == set[0] || u == set[1] || u == set[2] || u == set[3];
}

qsizetype FindCandidate(const char16_t* s, qsizetype from, qsizetype to, const char16_t* first,
                        const char16_t* last, qsizetype gap) {
    for (qsizetype p = from; p < to; ++p) {
        if (InSet(s[p], first) && InSet(s[p + gap], last))
            return p;
    }
    return to;
}

qsizetype MirrorPlain(const char16_t* s, qsizetype n, qsizetype i, char16_t* out) {
    // A unit is written alone only when its right neighbour is plain too, so that a following
    // combining mark still finds its base unit unwritten by this loop's rules.
    for (; i + 1 < n && IsPlainUnit(s[i]) && IsPlainUnit(s[i + 1]); ++i) {
        char16_t u = s[i];
        if (u == u'\r' && s[i + 1] == u'\n')
            u = u'\n';
        else if (u == u'\n' && s[i - 1] == u'\r')
            u = u'\r';
        out[n - 1 - i] = u;
    }
    return i;
}

} // namespace

const UnitKernels& ScalarKernels() {
    static const UnitKernels kernels{DropUnits, DropPairs, CountUnits,    CountPairs,
                                     FindUnit,  FindPair,  FindCandidate, MirrorPlain};
    return kernels;
}

} // namespace trindle::engine::detail
