/*
 * Finds one run of UTF-16 units in a longer text, exactly or after case folding. The constructor
 * prepares the find text and, where it can, a filter on its first and last unit. Find jumps
 * between the places that pass the filter and compares the units in between; without a filter, or
 * once those comparisons cost too much for the distance covered, it runs the two-way algorithm.
 * The cost counters and the switch to two-way persist across calls on one object.
 */
#include "engine/unit_searcher.h"

#include "engine/unit_kernels.h"

#include <algorithm>
#include <cstring>

namespace trindle::engine::detail {
namespace {

const char16_t* Units(QStringView s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

// Fills a four-slot set with the units folding to `folded`; false when there are more than four.
bool FoldSet(const CaseFoldTable& table, char16_t folded, char16_t* set) {
    const int count = table.UnitsFoldingTo(folded, set, 4);
    // Zero is refused too, as there would be no set[0] to repeat in the spare slots.
    if (count == 0 || count > 4)
        return false;
    for (int k = count; k < 4; ++k)
        set[k] = set[0];
    return true;
}

// The mask keeps the top five bits, so D800 to DFFF match: DC00 gives D800, while E000 stays E000.
bool IsSurrogate(char16_t u) { return (u & 0xF800) == 0xD800; }

} // namespace

UnitSearcher::UnitSearcher(QStringView find, CompareMode mode) : m_(find.size()) {
    if (mode == CompareMode::IgnoreCase) {
        table_ = &CaseFoldTable::For(CurrentCaseRules());
        folded_.resize(std::size_t(m_));
        for (qsizetype j = 0; j < m_; ++j)
            folded_[std::size_t(j)] = table_->FoldAt(Units(find), m_, j);
        // p_ points into folded_, which must not be resized from here on.
        p_ = folded_.data();
    } else {
        // The units are borrowed, not copied: the find text's buffer must outlive this object.
        p_ = Units(find);
    }
    if (m_ == 0)
        return;
    if (!table_) {
        // Four equal slots in both sets let the AVX2 FindCandidate take its one-compare loop.
        std::fill(std::begin(first_), std::end(first_), p_[0]);
        std::fill(std::begin(last_), std::end(last_), p_[m_ - 1]);
        filter_ = true;
    } else {
        // A surrogate's folding depends on its neighbour, which the filter does not see.
        filter_ = !IsSurrogate(p_[0]) && !IsSurrogate(p_[m_ - 1]) && FoldSet(*table_, p_[0], first_) &&
                  FoldSet(*table_, p_[m_ - 1], last_);
    }
}

bool UnitSearcher::CheckCandidate(const char16_t* s, qsizetype n, qsizetype at, qsizetype& work) const {
    // The filter has matched the first and the last unit already.
    if (m_ <= 2)
        return true;
    if (!table_) {
        // The full length is charged even on an early mismatch, because memcmp does not tell where
        // it stopped.
        work += m_;
        return std::memcmp(s + at + 1, p_ + 1, std::size_t(m_ - 2) * sizeof(char16_t)) == 0;
    }
    for (qsizetype j = 1; j < m_ - 1; ++j) {
        if (table_->FoldAt(s, n, at + j) != p_[j]) {
            work += j;
            return false;
        }
    }
    work += m_;
    return true;
}

qsizetype UnitSearcher::Find(QStringView text, qsizetype from) {
    const qsizetype n = text.size();
    from = std::max<qsizetype>(from, 0);
    if (m_ == 0 || from > n - m_)
        return -1;
    const char16_t* s = Units(text);
    if (filter_ && !useTwoWay_) {
        // The last candidate is n - m_, so the kernel's furthest read, s[end - 1 + m_ - 1], is s[n
        // - 1].
        const qsizetype end = n - m_ + 1; // candidates lie in [from, end)
        qsizetype p = from;
        for (;;) {
            const qsizetype at = Kernels().FindCandidate(s, p, end, first_, last_, m_ - 1);
            if (at == end) {
                scanned_ += end - from;
                return -1;
            }
            if (CheckCandidate(s, n, at, checked_)) {
                scanned_ += at + m_ - from;
                return at;
            }
            p = at + 1;
            // With m_ = 100, scanned_ = 0 and p 1000 units past from, the limit is 4000 + 1600 +
            // 4096 = 9696, which 97 full comparisons exceed.
            if (checked_ > 4 * (scanned_ + p - from) + 16 * m_ + 4096) {
                // Candidates that almost match, again and again: go on in guaranteed linear time.
                useTwoWay_ = true;
                scanned_ += p - from;
                return TwoWay(s, n, p);
            }
        }
    }
    return TwoWay(s, n, from);
}

// Critical factorization of the find text (maximal suffixes under both orders), as in the two-way
// algorithm of Crochemore and Perrin.
void UnitSearcher::PrepareTwoWay() {
    twoWayReady_ = true;
    const char16_t* p = p_;
    const qsizetype m = m_;
    if (m < 3) {
        suffix_ = m - 1;
        period_ = 1;
    } else {
        // Returns the index just before the maximal suffix (-1 for the whole text) and sets that
        // suffix's period.
        auto maximalSuffix = [&](bool reversed, qsizetype& period) {
            qsizetype ms = -1, j = 0, k = 1;
            period = 1;
            while (j + k < m) {
                const char16_t a = p[j + k];
                const char16_t b = p[ms + k];
                if (reversed ? b < a : a < b) {
                    j += k;
                    k = 1;
                    period = j - ms;
                } else if (a == b) {
                    if (k != period) {
                        ++k;
                    } else {
                        j += period;
                        k = 1;
                    }
                } else {
                    ms = j++;
                    k = period = 1;
                }
            }
            return ms;
        };
        qsizetype period = 1, periodRev = 1;
        const qsizetype ms = maximalSuffix(false, period);
        const qsizetype msRev = maximalSuffix(true, periodRev);
        // The later of the two starts is the critical position. For "abab" they are 1 and 0,
        // giving suffix_ 1 and period_ 2.
        if (msRev < ms) {
            suffix_ = ms + 1;
            period_ = period;
        } else {
            suffix_ = msRev + 1;
            period_ = periodRev;
        }
    }
    periodic_ = std::memcmp(p, p + period_, std::size_t(suffix_) * sizeof(char16_t)) == 0;
    // Without a usable period, a matched right part still allows this shift: "abc" has suffix_ 2,
    // so it moves by max(2, 1) + 1 = 3.
    if (!periodic_)
        period_ = std::max(suffix_, m - suffix_) + 1;
}

template <class UnitAt> qsizetype UnitSearcher::TwoWayWith(UnitAt unitAt, qsizetype n, qsizetype from) const {
    const char16_t* p = p_;
    const qsizetype m = m_;
    qsizetype j = from;
    if (periodic_) {
        qsizetype memory = 0;
        while (j <= n - m) {
            // The first `memory` units are known to match from the previous alignment; skipping
            // them keeps a repetitive find text linear.
            qsizetype i = std::max(suffix_, memory);
            while (i < m && p[i] == unitAt(i + j))
                ++i;
            if (i >= m) {
                i = suffix_ - 1;
                while (memory < i + 1 && p[i] == unitAt(i + j))
                    --i;
                if (i + 1 < memory + 1)
                    return j;
                j += period_;
                memory = m - period_;
            } else {
                // A mismatch in the right part moves just past the unit that failed, so nothing
                // remembered still holds.
                j += i - suffix_ + 1;
                memory = 0;
            }
        }
    } else {
        while (j <= n - m) {
            qsizetype i = suffix_;
            while (i < m && p[i] == unitAt(i + j))
                ++i;
            if (i >= m) {
                i = suffix_ - 1;
                while (i >= 0 && p[i] == unitAt(i + j))
                    --i;
                if (i < 0)
                    return j;
                j += period_;
            } else {
                j += i - suffix_ + 1;
            }
        }
    }
    return -1;
}

qsizetype UnitSearcher::TwoWay(const char16_t* s, qsizetype n, qsizetype from) {
    // Prepared on first need only, since many searches end within the filter.
    if (!twoWayReady_)
        PrepareTwoWay();
    if (!table_)
        return TwoWayWith([s](qsizetype i) { return s[i]; }, n, from);
    const CaseFoldTable* table = table_;
    return TwoWayWith([s, n, table](qsizetype i) { return table->FoldAt(s, n, i); }, n, from);
}

} // namespace trindle::engine::detail
