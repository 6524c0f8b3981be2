#include "pane/row_planner.h"

#include "engine/parallel_pieces.h"
#include "engine/utf8_bytes.h"
#include "pane/row_break_rules.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace trindle::platform {
namespace {

using engine::utf8::CharacterStart;
using engine::utf8::DecodeAt;
using engine::utf8::DecodeThreeAt;
using engine::utf8::kReplacement;

// Fixed-point widths: 1/1024 px holds every width a font measures (in 1/64 px) exactly.
constexpr double kUnitsPerPixel = 1024;
constexpr double kWidestUnits = 1 << 30;
constexpr int kMostThreads = 8;
// The start of a text whose characters are measured before the chunks are planned.
constexpr std::int64_t kSampleBytes = std::int64_t{64} << 10;
// A tab that would end less than this before its stop runs on to the next (Scintilla's minimum).
constexpr std::int64_t kTabMinimumUnits = 2 * 1024;
// Where a tab starts this close to that bound, the text before it since the last tab or blob is
// measured as one run, as Scintilla lays it out: a fallback font's kerning makes the run a fraction
// of a pixel wider or narrower than its characters alone, which decides the tab's stop. (The run
// before a blob is measured so always: blobs are rare, and a tab after one starts from it.)
constexpr std::int64_t kNearStopUnits = 1024;
// How far before a chunk's start its first row's decision may look.
constexpr std::int64_t kContextBytes = 256;

std::int32_t ToUnits(double pixels) {
    if (!(pixels > 0))
        return 0;
    return static_cast<std::int32_t>(std::min(std::round(pixels * kUnitsPerPixel), kWidestUnits));
}

// Characters Scintilla shows as a blob holding their name (pane_widths.h), each measured apart from
// the text round it: control characters, the separators, U+FEFF, noncharacters, bytes that are not
// UTF-8.
bool IsBlob(char32_t c, int length) {
    return c < 0x20 || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029 || c == 0xFEFF ||
           (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE || (c == kReplacement && length == 1);
}

bool IsLineEnd(unsigned char b) { return b == '\r' || b == '\n'; }
bool IsPrintableAscii(unsigned char b) { return static_cast<unsigned>(b - 0x20) < 0x5F; }

// How many of the `left` bytes at `p` are printable ASCII (U+0020 to U+007E) before any other,
// eight at a time: the lowest byte flagged below 0x20 or above 0x7E is exact, a borrow or carry
// reaching only the bytes above it.
std::int64_t PrintableRun(const unsigned char* p, std::int64_t left) {
    std::int64_t n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
        for (; n + 8 <= left; n += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + n, sizeof word);
            const std::uint64_t below = (word - kOnes * 0x20) & ~word;
            const std::uint64_t above = word + kOnes;
            const std::uint64_t other = (below | above | word) & kHigh;
            if (other != 0)
                return n + std::countr_zero(other) / 8;
        }
    }
    while (n < left && IsPrintableAscii(p[n]))
        ++n;
    return n;
}

// The first CR or LF in [at, to), or `to`: sixteen bytes at a time where the processor has SSE2,
// else eight, where a byte equal to either turns to zero under one of the two masks and the lowest
// byte flagged as zero is exact.
std::int64_t LineEndFrom(const unsigned char* bytes, std::int64_t at, std::int64_t to) {
#if defined(__SSE2__)
    for (; at + 16 <= to; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                                         _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))));
        if (found != 0)
            return at + std::countr_zero(static_cast<unsigned>(found));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
        for (; at + 8 <= to; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at, sizeof word);
            const std::uint64_t cr = word ^ (kOnes * '\r');
            const std::uint64_t lf = word ^ (kOnes * '\n');
            const std::uint64_t found = (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHigh;
            if (found != 0)
                return at + std::countr_zero(found) / 8;
        }
    }
    while (at < to && !IsLineEnd(bytes[at]))
        ++at;
    return at;
}

// Where a chunk starting near `at` starts: after a line end close after it, so that a line that fits
// its row is never cut by a chunk; else at the first place near it where a row may start, so that
// no chunk's first row splits a cluster or starts with a character that may not start one.
std::int64_t ChunkStart(const unsigned char* bytes, std::int64_t size, std::int64_t at,
                        RowBreakRules& rules) {
    const std::int64_t reach = std::min(size, at + RowPlanner::kLineEndReach);
    for (std::int64_t i = at; i < reach; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n')
            return i + 1;
    }
    at = CharacterStart(bytes, size, at);
    // The line's bytes before it, as far as a decision looks back.
    std::int64_t lineStart = at;
    while (lineStart > 0 && at - lineStart < kContextBytes && !IsLineEnd(bytes[lineStart - 1]))
        --lineStart;
    lineStart = CharacterStart(bytes, at, lineStart);
    return rules.NextBreak(bytes, lineStart, at, reach);
}

} // namespace

struct RowPlanner::Geometry {
    std::int64_t width;
    std::int64_t longestRow;
    // The width of every printable ASCII character where they all have one, else negative.
    std::int64_t ascii;
};

// A chunk's line ends, for the text's count and its longest line: `head` is the bytes up to and
// with the chunk's first line end (-1: none in it), `tail` those after its last.
struct RowPlanner::ChunkLines {
    std::int64_t ends = 0;
    std::int64_t head = -1;
    std::int64_t tail = 0;
    std::int64_t longest = 0;

    // A line end whose line is the first `head` bytes of the chunk or, if it is not the first, holds
    // `line` bytes (both with the line end).
    void Count(std::int64_t toHere, std::int64_t line) {
        ++ends;
        if (head < 0)
            head = toHere;
        else
            longest = std::max(longest, line);
    }
};

struct RowPlanner::ChunkPlan {
    std::vector<std::int64_t> breaks;
    // Characters not measured when it was planned: its breaks are then to be planned again.
    std::vector<char32_t> noted;
    std::vector<std::string> notedClusters;

    void Append(const ChunkPlan& part) {
        breaks.insert(breaks.end(), part.breaks.begin(), part.breaks.end());
        noted.insert(noted.end(), part.noted.begin(), part.noted.end());
        notedClusters.insert(notedClusters.end(), part.notedClusters.begin(), part.notedClusters.end());
    }
};

namespace {

// The width measured for the run or cluster of bytes [from, to), if it has been measured; if not,
// it is noted in `plan`, to be measured on the user-interface thread before the chunk is planned
// again.
std::optional<std::int32_t> KnownWidth(const std::unordered_map<std::string, std::int32_t>& known,
                                       const unsigned char* from, const unsigned char* to,
                                       std::vector<std::string>& noted) {
    std::string key(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from));
    const auto found = known.find(key);
    if (found == known.end()) {
        noted.push_back(std::move(key));
        return std::nullopt;
    }
    return found->second;
}

} // namespace

RowPlanner::RowPlanner(Measure measure, double tabWidth, MeasureCluster measureCluster)
    : measure_(std::move(measure)), measureCluster_(std::move(measureCluster)),
      tabUnits_(std::max<std::int32_t>(ToUnits(tabWidth), 1)), basic_(0x10000, kUnknown),
      plain_(0x10000, kUnknown) {}

double RowPlanner::WidthOf(char32_t c) {
    std::int32_t& units = c < 0x10000 ? basic_[c] : astral_.try_emplace(c, kUnknown).first->second;
    if (units == kUnknown) {
        units = ToUnits(measure_(c));
        if (c < 0x10000 && !IsBlob(c, 3) && c != kReplacement && !RowBreakRules::Extends(c))
            plain_[c] = units;
    }
    return units / kUnitsPerPixel;
}

std::int32_t RowPlanner::Units(char32_t c) const {
    if (c < 0x10000)
        return basic_[c];
    const auto found = astral_.find(c);
    return found != astral_.end() ? found->second : kUnknown;
}

RowPlanner::Geometry RowPlanner::GeometryFor(double width, std::int64_t longestRow) {
    Geometry geometry{};
    geometry.width =
        width > 0 ? static_cast<std::int64_t>(std::min(std::floor(width * kUnitsPerPixel), 1e15)) : 0;
    geometry.longestRow = std::max<std::int64_t>(longestRow, 1);
    WidthOf(U' ');
    geometry.ascii = basic_[U' '];
    for (char32_t c = 0x21; c < 0x7F; ++c) {
        WidthOf(c);
        if (basic_[c] != geometry.ascii)
            geometry.ascii = -1;
    }
    return geometry;
}

namespace {

// The character whose bytes start at `i` (not printable ASCII), decoded with a short path for one of
// three bytes, the most common kind in a Japanese text; `length` gets its bytes, 1 where they are not
// UTF-8 (U+FFFD then).
[[gnu::always_inline]] inline char32_t CharacterAt(const unsigned char* bytes, std::int64_t i,
                                                   std::int64_t to, int& length) {
    const unsigned char b = bytes[i];
    length = 1;
    if (b < 0x80)
        return b;
    if ((b & 0xF0) == 0xE0 && to - i >= 3)
        return DecodeThreeAt(bytes + i, length);
    return DecodeAt(bytes + i, to - i, length);
}

} // namespace

// The rows of one chunk as PlanChunk places them, cluster after cluster: where the row, its line and
// the run Scintilla measures as one start, and how wide the row is so far.
struct RowPlanner::ChunkRows {
    const RowPlanner& planner;
    const unsigned char* bytes;
    std::int64_t to;
    const std::int64_t width;
    const std::int64_t longest;
    // The width of every printable ASCII character where they all have one, else negative.
    const std::int64_t ascii;
    const std::int64_t tab;
    ChunkPlan& plan;
    RowBreakRules& rules;
    std::unordered_set<char32_t>& noted;
    std::int64_t x = 0;
    bool empty = true;
    std::int64_t rowStart;
    std::int64_t lineStart;
    // The run Scintilla measures as one: since the row's start, a tab or a blob.
    std::int64_t segment;
    std::int64_t segmentX = 0;

    [[gnu::always_inline]] ChunkRows(const RowPlanner& owner, const unsigned char* text, std::int64_t from,
                                     std::int64_t end, const Geometry& rowGeometry, ChunkPlan& chunkPlan,
                                     RowBreakRules& breakRules, std::unordered_set<char32_t>& notedCharacters)
        : planner(owner), bytes(text), to(end), width(rowGeometry.width), longest(rowGeometry.longestRow),
          ascii(rowGeometry.ascii), tab(owner.tabUnits_), plan(chunkPlan), rules(breakRules),
          noted(notedCharacters), rowStart(from), lineStart(from), segment(from) {}

    [[gnu::always_inline]] void StartRow(std::int64_t at) {
        plan.breaks.push_back(at);
        rowStart = at;
        x = 0;
        empty = true;
        segment = at;
        segmentX = 0;
    }

    // The row ends before the cluster at `at`, which does not fit: where the next row starts.
    [[gnu::always_inline]] std::int64_t EndRow(std::int64_t at) {
        if (at - rowStart >= longest) {
            StartRow(at);
            return at;
        }
        std::int64_t after = at;
        while (after < to && bytes[after] == ' ')
            ++after;
        if (after == to || IsLineEnd(bytes[after]))
            return after;
        const std::int64_t found = rules.LastBreak(bytes, lineStart, rowStart, after, to);
        StartRow(found > rowStart ? found : after);
        return rowStart;
    }

    // How many of the printable ASCII characters from `i` go as one run: the run's last character
    // goes on alone where a mark follows it.
    [[gnu::always_inline]] std::int64_t RunAt(std::int64_t i) const {
        std::int64_t n = PrintableRun(bytes + i, to - i);
        if (i + n < to && bytes[i + n] >= 0xCC && rules.MayExtend(bytes + i + n, to - i - n) &&
            RowBreakRules::ClusterEnd(bytes, i + n - 1, to) > i + n) {
            --n;
        }
        return n;
    }

    // A run of `n` characters of one width from `i`: as many as the row has room for in one step.
    // Where the next character is to be placed.
    [[gnu::always_inline]] std::int64_t PlaceRun(std::int64_t i, std::int64_t n) {
        if (empty) {
            x = ascii;
            empty = false;
            ++i;
            --n;
        }
        if (n == 0)
            return i;
        std::int64_t fit = n;
        if (ascii > 0)
            fit = std::min(fit, x < width ? (width - x) / ascii : 0);
        fit = std::min(fit, std::max<std::int64_t>(longest - (i - rowStart), 0));
        x += fit * ascii;
        i += fit;
        return fit == n ? i : EndRow(i);
    }

    // A line end at `i`: the next line starts after it.
    [[gnu::always_inline]] std::int64_t StartLine(std::int64_t i) {
        ++i;
        x = 0;
        empty = true;
        rowStart = i;
        lineStart = i;
        segment = i;
        segmentX = 0;
        return i;
    }

    // Where the tab at `i` ends on the row, in units.
    [[gnu::always_inline]] std::int64_t TabEnd(std::int64_t i) {
        std::int64_t reach = x + kTabMinimumUnits;
        const std::int64_t offStop = reach % tab;
        if ((offStop < kNearStopUnits || tab - offStop < kNearStopUnits) && i > segment) {
            if (const auto measured =
                    KnownWidth(planner.clusters_, bytes + segment, bytes + i, plan.notedClusters)) {
                reach = segmentX + *measured + kTabMinimumUnits;
            }
        }
        return (reach / tab + 1) * tab;
    }

    // Where the cluster of a character starting at `i` ends on the row, in units; `end` gets where
    // its bytes end, `endsRun` whether it is a blob.
    [[gnu::always_inline]] std::int64_t CharacterEnd(std::int64_t i, std::int64_t& end, bool& endsRun) {
        int length = 1;
        const char32_t c = CharacterAt(bytes, i, to, length);
        end = i + length;
        std::int32_t units = 0;
        if (((end < to && bytes[end] >= 0xCC && rules.MayExtend(bytes + end, to - end)) ||
             (c >= 0x600 && rules.PrependsFast(c))) &&
            (end = RowBreakRules::ClusterEnd(bytes, i, to)) > i + length) {
            units = KnownWidth(planner.clusters_, bytes + i, bytes + end, plan.notedClusters).value_or(0);
        } else {
            units = c < 0x10000 ? planner.basic_[c] : planner.Units(c);
            if (units == kUnknown) {
                noted.insert(c);
                units = 0;
            }
        }
        endsRun = IsBlob(c, length);
        if (endsRun && i > segment) {
            // The run before a blob as Scintilla measures it, so that the tabs after it start where
            // Scintilla draws them.
            if (const auto measured =
                    KnownWidth(planner.clusters_, bytes + segment, bytes + i, plan.notedClusters)) {
                x = segmentX + *measured;
            }
        }
        return x + units;
    }

    // One cluster at `i`: a tab, a character, or a character with the marks and joiners drawn with
    // it. Where the next one is to be placed.
    [[gnu::always_inline]] std::int64_t PlaceCluster(std::int64_t i) {
        std::int64_t end = i + 1;
        bool endsRun = bytes[i] == '\t';
        const std::int64_t next = endsRun ? TabEnd(i) : CharacterEnd(i, end, endsRun);
        if (!empty && (i - rowStart >= longest || (next > width && next > x)))
            return EndRow(i);
        x = next;
        empty = false;
        if (endsRun) {
            segment = end;
            segmentX = x;
        }
        return end;
    }
};

// A row takes clusters while they fit; the first cluster of a row is always placed, so a row holds
// at least one. A cluster of no width never ends a row by its width. A tab runs to the next tab
// stop counted from the row's start (each row is a line to Scintilla once a display break ends the
// row before it), and to the one after where it would end less than Scintilla's minimum before it.
// Where a cluster does not fit, the row ends at the last place in it where one may (spaces before
// that place stay on the row, even past its width), else before that cluster.
void RowPlanner::PlanChunk(const unsigned char* bytes, std::int64_t from, std::int64_t to,
                           const Geometry& geometry, ChunkPlan& plan) const {
    plan.breaks.clear();
    plan.noted.clear();
    plan.notedClusters.clear();
    std::unordered_set<char32_t> noted;
    RowBreakRules rules;
    // A chunk inside a line starts a row of its own.
    if (from > 0 && from < to && !IsLineEnd(bytes[from - 1]) && !IsLineEnd(bytes[from]))
        plan.breaks.push_back(from);
    ChunkRows rows(*this, bytes, from, to, geometry, plan, rules, noted);
    const bool oneWidth = geometry.ascii >= 0;
    for (std::int64_t i = from; i < to;) {
        const unsigned char b = bytes[i];
        if (oneWidth && IsPrintableAscii(b)) {
            if (const std::int64_t n = rows.RunAt(i); n > 0) {
                i = rows.PlaceRun(i, n);
                continue;
            }
        }
        i = IsLineEnd(b) ? rows.StartLine(i) : rows.PlaceCluster(i);
    }
    plan.noted.assign(noted.begin(), noted.end());
}

// One line summed as WalkLine sums it, character after character: how wide it is so far, where the
// next character starts and where the run since the last tab starts, as in PlanChunk.
struct RowPlanner::LineWalk {
    const unsigned char* bytes;
    std::int64_t to;
    std::int64_t width;
    std::int64_t tab;
    // A line of more bytes than a row holds is cut by its bytes.
    std::int64_t limit;
    const std::int32_t* plain;
    // The width of every printable ASCII character where they all have one, else negative.
    std::int64_t ascii;
    double perStop;
    std::int64_t x = 0;
    std::int64_t segment;
    std::int64_t i;

    [[gnu::always_inline]] LineWalk(const RowPlanner& planner, const unsigned char* text, std::int64_t from,
                                    std::int64_t end, const Geometry& geometry)
        : bytes(text), to(end), width(geometry.width), tab(planner.tabUnits_),
          limit(from + geometry.longestRow), plain(planner.plain_.data()), ascii(geometry.ascii),
          perStop(1.0 / double(tab)), segment(from), i(from) {}

    [[gnu::always_inline]] bool Ended() const { return i == to || IsLineEnd(bytes[i]); }
    [[gnu::always_inline]] bool Open() const { return x <= width && i <= limit; }

    // The tab at `at` to its stop; false where it starts near the stop after a run, which PlanChunk
    // measures whole. Left to the compiler to inline: forced into both its callers, it makes the
    // walk slower. The stop is found by a multiplication and put right: a division costs as much
    // as several characters.
    bool TabStop(std::int64_t at) {
        const std::int64_t reach = x + kTabMinimumUnits;
        auto stops = static_cast<std::int64_t>(double(reach) * perStop);
        stops -= stops * tab > reach ? 1 : 0;
        stops += (stops + 1) * tab <= reach ? 1 : 0;
        const std::int64_t offStop = reach - stops * tab;
        if ((offStop < kNearStopUnits || tab - offStop < kNearStopUnits) && at > segment)
            return false;
        x = (stops + 1) * tab;
        segment = at + 1;
        return true;
    }

    // One tab or character of two bytes; false where the line is left to PlanChunk.
    [[gnu::always_inline]] bool Careful() {
        const unsigned char b = bytes[i];
        if (b == '\t') {
            if (!TabStop(i))
                return false;
            ++i;
            return true;
        }
        std::int32_t units = kUnknown;
        int length = 1;
        if (b < 0x80) {
            units = plain[b];
        } else if ((b & 0xF0) == 0xE0 && to - i >= 3) {
            const unsigned second = bytes[i + 1];
            const unsigned third = bytes[i + 2];
            const char32_t c = (b & 0x0Fu) << 12 | (second & 0x3Fu) << 6 | (third & 0x3Fu);
            if ((second & 0xC0) == 0x80 && (third & 0xC0) == 0x80 && c >= 0x800) {
                units = plain[c];
                length = 3;
            }
        } else if (b >= 0xC2 && b < 0xE0 && to - i >= 2 && (bytes[i + 1] & 0xC0) == 0x80) {
            units = plain[(b & 0x1Fu) << 6 | (bytes[i + 1] & 0x3Fu)];
            length = 2;
        }
        // Blobs, marks and joiners (a cluster of several code points is measured whole), characters
        // of four bytes, bytes that are not UTF-8 and characters not measured yet are PlanChunk's.
        if (units == kUnknown)
            return false;
        x += units;
        i += length;
        return true;
    }

    // Four bytes a step while they start with printable ASCII or a character of three bytes.
    [[gnu::always_inline]] void TakeWords() {
        while (i + 4 <= to && x <= width && i <= limit) {
            std::uint32_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            const std::uint32_t lead = word & 0xFFu;
            const std::uint32_t three = (lead & 0x0Fu) << 12 | (word >> 2 & 0xFC0u) | (word >> 16 & 0x3Fu);
            // Flags as whole numbers combined by bits, so that the compiler makes no branch of them.
            // Surrogates are never measured, so their widths are unknown.
            const std::uint32_t isAscii = lead < 0x80u;
            const std::uint32_t wellFormed = std::uint32_t((lead & 0xF0u) == 0xE0u) &
                                             std::uint32_t((word & 0xC0C000u) == 0x808000u) &
                                             std::uint32_t(three >= 0x800u);
            const std::uint32_t index = three ^ ((three ^ lead) & (0u - isAscii));
            const std::int32_t units = plain[index];
            if (((isAscii | wellFormed) ^ 1u) | std::uint32_t(units < 0))
                break;
            x += units;
            i += 3 - 2 * std::int64_t(isAscii);
        }
    }

#if defined(__SSE2__)
    // The characters starting in the block at `i` one after another, a tab to its stop: the block's
    // offset of the first that is left to the careful step, or -1.
    [[gnu::always_inline]] std::int64_t WalkStarts(std::uint32_t starts, std::uint32_t leads) {
        while (starts != 0) {
            const int at = std::countr_zero(starts);
            starts &= starts - 1;
            std::uint32_t word;
            std::memcpy(&word, bytes + i + at, sizeof word);
            const std::uint32_t lead = word & 0xFFu;
            const std::uint32_t three = (lead & 0x0Fu) << 12 | (word >> 2 & 0xFC0u) | (word >> 16 & 0x3Fu);
            const std::uint32_t isAscii = lead < 0x80u;
            const std::uint32_t index = three ^ ((three ^ lead) & (0u - isAscii));
            const std::int32_t units = plain[index];
            // A character running into the next block has its continuation bytes checked here.
            const std::uint32_t wellFormed = (leads >> at & 1u) &
                                             std::uint32_t((word & 0xC0C000u) == 0x808000u) &
                                             std::uint32_t(three >= 0x800u);
            if (((isAscii | wellFormed) & std::uint32_t(units >= 0)) == 0) {
                if (lead != '\t' || !TabStop(i + at))
                    return at;
                continue;
            }
            x += units;
        }
        return -1;
    }

    // A block of printable ASCII and characters of three bytes alone, in any order: the ASCII
    // counted at once, the others looked up. The block's offset of the first character left to the
    // careful step, or -1.
    [[gnu::always_inline]] std::int64_t SumPlainBlock(std::uint32_t printable, std::uint32_t leads) {
        std::int64_t stop = -1;
        std::int64_t others = 0;
        for (std::uint32_t threes = leads; threes != 0; threes &= threes - 1) {
            const int at = std::countr_zero(threes);
            std::uint32_t word;
            std::memcpy(&word, bytes + i + at, sizeof word);
            const std::uint32_t three = (word & 0x0Fu) << 12 | (word >> 2 & 0xFC0u) | (word >> 16 & 0x3Fu);
            const std::int32_t units = plain[three];
            if (((word & 0xC0C000u) != 0x808000u) | (three < 0x800u) | (units < 0)) {
                stop = at;
                break;
            }
            others += units;
        }
        const std::uint32_t before = stop >= 0 ? (1u << stop) - 1 : 0xFFFFu;
        x += others + std::popcount(printable & before) * ascii;
        return stop;
    }

    // Sixteen bytes a step: where each character starts is read off the block at once, so the
    // look-ups of its characters do not wait on each other. A block is taken this way only while its
    // continuation bytes are exactly those its characters of three bytes own (the bytes of one that
    // runs into the next block are carried over), so that no byte is passed over unread.
    [[gnu::always_inline]] void TakeBlocks() {
        std::uint32_t carried = 0;
        while (i + 19 <= to && x <= width && i <= limit) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const auto continuation =
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(-64))));
            const auto leads = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(block, _mm_set1_epi8(static_cast<char>(0xF0))),
                                                 _mm_set1_epi8(static_cast<char>(0xE0)))));
            const std::uint32_t owned = leads << 1 | leads << 2 | carried;
            if (continuation != (owned & 0xFFFFu))
                break;
            const std::uint32_t starts = ~continuation & 0xFFFFu;
            const auto printable = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(
                _mm_cmpgt_epi8(block, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(block, _mm_set1_epi8(0x7F)))));
            const std::int64_t stop = ascii >= 0 && (starts & ~printable & ~leads) == 0
                                          ? SumPlainBlock(printable, leads)
                                          : WalkStarts(starts, leads);
            if (stop >= 0) {
                i += stop;
                carried = 0;
                break;
            }
            carried = owned >> 16;
            i += 16;
        }
        // The rest of a character that ran into the block not taken.
        i += std::popcount(carried);
    }
#endif
};

// Printable ASCII and characters of three bytes (the bulk of a Japanese text) are told apart and
// added up with one look-up each and no branch between the two, as they alternate unpredictably in
// mixed text; a tab, a character of two bytes and the line's end take the careful step.
std::int64_t RowPlanner::WalkLine(const unsigned char* bytes, std::int64_t from, std::int64_t to,
                                  const Geometry& geometry, bool& fits) const {
    LineWalk line(*this, bytes, from, to, geometry);
    fits = false;
    for (;;) {
#if defined(__SSE2__)
        line.TakeBlocks();
#endif
        if constexpr (std::endian::native == std::endian::little)
            line.TakeWords();
        if (line.Ended() || !line.Open() || !line.Careful())
            break;
    }
    if (line.Ended()) {
        fits = line.Open();
        return line.i;
    }
    return LineEndFrom(bytes, line.i, to);
}

namespace {

// Whether the next line is worth walking to see if it fits. Walking a line costs most of what
// PlanChunk costs, so it pays only where most of the bytes lie in lines that fit: once a few lines
// are walked, and while less than half of the bytes walked lay in lines that fit, only one line in
// kProbe is walked, to follow the text as it changes. This changes no break, only the time taken.
class WalkChoice {
public:
    [[gnu::always_inline]] bool Worth() {
        return walked_ < kFirstWalked || 2 * fittingBytes_ >= walkedBytes_ || ++passed_ % kProbe == 0;
    }
    // A line of `bytes` (its line end counted) was walked.
    [[gnu::always_inline]] void Walked(std::int64_t bytes, bool fits) {
        ++walked_;
        walkedBytes_ += bytes;
        fittingBytes_ += fits ? bytes : 0;
    }

private:
    static constexpr std::int64_t kFirstWalked = 32;
    static constexpr std::int64_t kProbe = 8;
    std::int64_t walked_ = 0;
    std::int64_t walkedBytes_ = 0;
    std::int64_t fittingBytes_ = 0;
    std::int64_t passed_ = 0;
};

} // namespace

// Lines are walked one at a time; a run of lines that may not fit is planned by PlanChunk as one
// piece, which breaks them exactly as it breaks them inside the whole chunk: each of its rows starts
// afresh at a line's start. A CR whose LF is the next chunk's first byte ends no line here.
void RowPlanner::PlanWideLines(const unsigned char* bytes, std::int64_t size, std::int64_t from,
                               std::int64_t to, const Geometry& geometry, ChunkPlan& plan,
                               ChunkLines& lines) const {
    plan.breaks.clear();
    plan.noted.clear();
    plan.notedClusters.clear();
    // Counted here and stored once at the end: the chunks' counts lie side by side, written by
    // several threads.
    ChunkLines counted;
    ChunkPlan part;
    // The lines of [start, end) go to PlanChunk.
    const auto planPart = [&](std::int64_t start, std::int64_t end) {
        if (start < end) {
            PlanChunk(bytes, start, end, geometry, part);
            plan.Append(part);
        }
    };
    // A chunk that starts inside a line plans that line's rest, which starts a row of its own.
    std::int64_t wide = from > 0 && !IsLineEnd(bytes[from - 1]) ? from : -1;
    std::int64_t lineStart = from;
    WalkChoice choice;
    for (std::int64_t i = from; i < to;) {
        bool fits = false;
        std::int64_t end = 0;
        const bool worth = choice.Worth();
        if (wide == i || !worth) {
            end = LineEndFrom(bytes, i, to);
        } else {
            end = WalkLine(bytes, i, to, geometry, fits);
            choice.Walked(end - i + 1, fits);
        }
        if (fits && wide >= 0) {
            planPart(wide, i);
            wide = -1;
        } else if (!fits && wide < 0) {
            wide = i;
        }
        if (end == to)
            break;
        std::int64_t at = end;
        if (bytes[at] == '\r' && at + 1 < size && bytes[at + 1] == '\n') {
            if (at + 1 == to)
                break;
            ++at;
        }
        counted.Count(at + 1 - from, at + 1 - lineStart);
        lineStart = at + 1;
        i = at + 1;
    }
    if (wide >= 0)
        planPart(wide, to);
    counted.tail = to - lineStart;
    lines = counted;
    std::sort(plan.noted.begin(), plan.noted.end());
    plan.noted.erase(std::unique(plan.noted.begin(), plan.noted.end()), plan.noted.end());
}

bool RowPlanner::MeasureNoted(const std::vector<ChunkPlan>& plans) {
    bool any = false;
    for (const ChunkPlan& plan : plans) {
        for (const char32_t c : plan.noted) {
            WidthOf(c);
            any = true;
        }
        for (const std::string& cluster : plan.notedClusters) {
            ClusterUnits(cluster);
            any = true;
        }
    }
    return any;
}

std::int32_t RowPlanner::ClusterUnits(const std::string& cluster) {
    const auto found = clusters_.find(cluster);
    if (found != clusters_.end())
        return found->second;
    std::u32string points;
    const auto* bytes = reinterpret_cast<const unsigned char*>(cluster.data());
    const auto size = static_cast<std::int64_t>(cluster.size());
    for (std::int64_t i = 0; i < size;) {
        int length = 1;
        points.push_back(bytes[i] < 0x80 ? bytes[i] : DecodeAt(bytes + i, size - i, length));
        i += length;
    }
    std::int32_t units = 0;
    if (measureCluster_) {
        units = ToUnits(measureCluster_(points));
    } else {
        for (const char32_t c : points) {
            WidthOf(c);
            units += Units(c);
        }
    }
    clusters_.emplace(cluster, units);
    return units;
}

std::vector<std::int64_t> RowPlanner::RowStarts(const char* text, std::int64_t size, double width) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const Geometry geometry = GeometryFor(width, std::numeric_limits<std::int64_t>::max());
    std::vector<ChunkPlan> plans(1);
    PlanChunk(bytes, 0, size, geometry, plans[0]);
    if (MeasureNoted(plans))
        PlanChunk(bytes, 0, size, geometry, plans[0]);
    return std::move(plans[0].breaks);
}

std::vector<std::int64_t> RowPlanner::Plan(const char* text, std::int64_t size, double width,
                                           std::int64_t longestRow, LineEnds* lines) {
    return Plan(text, size, width, longestRow, Pieces{}, lines);
}

namespace {

// Where the chunks of `chunkBytes` each of a text start, and its size after the last.
std::vector<std::int64_t> ChunkStarts(const unsigned char* bytes, std::int64_t size,
                                      std::int64_t chunkBytes) {
    std::vector<std::int64_t> starts{0};
    RowBreakRules rules;
    for (std::int64_t at = chunkBytes; at < size; at += chunkBytes) {
        const std::int64_t start = ChunkStart(bytes, size, at, rules);
        if (start > starts.back() && start < size)
            starts.push_back(start);
    }
    starts.push_back(size);
    return starts;
}

} // namespace

// Each thread takes the next chunk not taken yet, so that a core slowed by other work holds up no
// more than the chunk it is on.
void RowPlanner::PlanChunks(const unsigned char* bytes, const std::vector<std::int64_t>& starts,
                            const std::vector<std::size_t>& which, int threads, const Geometry& geometry,
                            std::vector<ChunkPlan>& plans, std::vector<ChunkLines>& lines) const {
    const std::int64_t size = starts.back();
    std::atomic<std::size_t> taken{0};
    const int count = static_cast<int>(std::min<std::size_t>(std::size_t(threads), which.size()));
    engine::ForEachPiece(count, [&](int) {
        for (std::size_t k = taken++; k < which.size(); k = taken++) {
            const std::size_t chunk = which[k];
            PlanWideLines(bytes, size, starts[chunk], starts[chunk + 1], geometry, plans[chunk],
                          lines[chunk]);
        }
    });
}

// A line that runs across chunks is the bytes carried from before and the next head.
LineEnds RowPlanner::CountLines(const std::vector<ChunkLines>& chunkLines) {
    LineEnds lines{};
    std::int64_t carried = 0;
    for (const ChunkLines& chunk : chunkLines) {
        lines.lines += chunk.ends;
        if (chunk.head < 0) {
            carried += chunk.tail;
            continue;
        }
        lines.longest = std::max({lines.longest, carried + chunk.head, chunk.longest});
        carried = chunk.tail;
    }
    lines.longest = std::max(lines.longest, carried);
    return lines;
}

std::vector<std::int64_t> RowPlanner::JoinBreaks(const std::vector<ChunkPlan>& plans) {
    std::size_t total = 0;
    for (const ChunkPlan& plan : plans)
        total += plan.breaks.size();
    std::vector<std::int64_t> breaks;
    breaks.reserve(total);
    for (const ChunkPlan& plan : plans)
        breaks.insert(breaks.end(), plan.breaks.begin(), plan.breaks.end());
    return breaks;
}

// Two passes at most: the first plans every chunk on the worker threads, which only read the
// widths; the calling thread then measures whatever they met unmeasured, and the chunks that met
// any are planned again, every character of them now measured.
std::vector<std::int64_t> RowPlanner::Plan(const char* text, std::int64_t size, double width,
                                           std::int64_t longestRow, const Pieces& pieces, LineEnds* lines) {
    if (lines != nullptr)
        *lines = LineEnds{};
    if (size <= 0)
        return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const Geometry geometry = GeometryFor(width, longestRow);
    const std::vector<std::int64_t> starts =
        ChunkStarts(bytes, size, std::max<std::int64_t>(pieces.chunkBytes, 1));
    const std::size_t chunks = starts.size() - 1;
    std::vector<ChunkPlan> plans(chunks);
    std::vector<ChunkLines> chunkLines(chunks);
    const int threads = pieces.threads > 0 ? pieces.threads : std::min(kMostThreads, engine::UsableCores());
    // The characters of the text's start are measured first: most texts use few characters, and
    // those are then known to every chunk. A text of one chunk (an edit's few rows) is planned on
    // this thread anyway, and needs no such pass.
    if (chunks > 1) {
        std::vector<ChunkPlan> sample(1);
        PlanChunk(bytes, 0, CharacterStart(bytes, size, std::min(size, kSampleBytes)), geometry, sample[0]);
        MeasureNoted(sample);
    }
    std::vector<std::size_t> every(chunks);
    for (std::size_t chunk = 0; chunk < chunks; ++chunk)
        every[chunk] = chunk;
    PlanChunks(bytes, starts, every, threads, geometry, plans, chunkLines);
    if (MeasureNoted(plans)) {
        std::vector<std::size_t> tentative;
        for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
            if (!plans[chunk].noted.empty() || !plans[chunk].notedClusters.empty())
                tentative.push_back(chunk);
        }
        PlanChunks(bytes, starts, tentative, threads, geometry, plans, chunkLines);
    }
    if (lines != nullptr)
        *lines = CountLines(chunkLines);
    return JoinBreaks(plans);
}

} // namespace trindle::platform
