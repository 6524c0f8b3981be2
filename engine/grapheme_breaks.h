// The boundaries of user-perceived characters (extended grapheme clusters) in a stretch of UTF-16,
// by ICU's character break iterator: Unicode's rules, with the conjuncts of the Indic scripts held
// together, and the same wherever a stretch begins at a boundary (Qt's boundary finder misplaces
// the pairs of regional indicators after an emoji and misses spacing marks after some letters).
#pragma once

#include <QtGlobal>

struct UBreakIterator;

namespace trindle::engine::detail {

class GraphemeBreaks {
public:
    // The longest stretch that one call of Reset() takes (ICU counts positions in 32 bits).
    static constexpr qsizetype kLongest = qsizetype{1} << 30;

    // Throws std::bad_alloc when ICU cannot open its iterator (out of memory, or its data missing).
    GraphemeBreaks();
    ~GraphemeBreaks();
    GraphemeBreaks(const GraphemeBreaks&) = delete;
    GraphemeBreaks& operator=(const GraphemeBreaks&) = delete;

    // Starts over on s[0, n), n at most kLongest; the units must outlive the use.
    void Reset(const char16_t* s, qsizetype n);

    // The boundary after the last one given (the first call: after 0), or -1 once the end was given.
    qsizetype Next();

    // Whether the position p in [0, n] of the current stretch is a boundary.
    bool IsBoundary(qsizetype p);

private:
    UBreakIterator* iterator_;
};

} // namespace trindle::engine::detail
