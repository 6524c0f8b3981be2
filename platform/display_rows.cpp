/*
 * Breaks lines of UTF-8 into rows by adding up character widths. Plan splits the text at line ends
 * and hands each line to RowStarts, which starts a new row where the next character would not fit;
 * Plan then adds cuts inside rows that hold too many bytes. The width cache behind WidthOf lasts
 * as long as the planner.
 */
#include "platform/display_rows.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace trindle::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point that starts at `bytes[i]` and its length in bytes; a byte that starts no valid
// sequence is one U+FFFD.
char32_t DecodeAt(const unsigned char* bytes, std::int64_t size, std::int64_t i, int& length) {
    const unsigned char lead = bytes[i];
    // Stays 1 on every failed return, so the caller moves on by a single byte.
    length = 1;
    if (lead < 0x80) {
        return lead;
    }
    const int need = lead >= 0xF0 && lead <= 0xF4  ? 4
                     : lead >= 0xE0                ? 3
                     : lead >= 0xC2 && lead < 0xE0 ? 2
                                                   : 0;
    if (need == 0 || i + need > size) {
        return kReplacement;
    }
    // Keeps the lead byte's payload bits: for E2 82 AC the mask is 0x0F, leaving 2, and the loop
    // makes that 0x82, then 0x20AC.
    char32_t c = lead & (0x7F >> need);
    for (int k = 1; k < need; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80) {
            return kReplacement;
        }
        c = c << 6 | (bytes[i + k] & 0x3F);
    }
    length = need;
    return c;
}

bool IsLineEnd(unsigned char b) { return b == '\r' || b == '\n'; }

} // namespace

RowPlanner::RowPlanner(Measure measure, double tabWidth)
    : measure_(std::move(measure)), tabWidth_(tabWidth), basic_(0x10000, -1.0F) {}

double RowPlanner::WidthOf(char32_t c) {
    if (c < 0x10000) {
        float& width = basic_[c];
        if (width < 0) {
            width = static_cast<float>(measure_(c));
        }
        return width;
    }
    const auto found = astral_.find(c);
    if (found != astral_.end()) {
        return found->second;
    }
    return astral_.emplace(c, measure_(c)).first->second;
}

std::vector<std::int64_t> RowPlanner::RowStarts(const char* text, std::int64_t size, double width) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::vector<std::int64_t> starts;
    double x = 0;
    bool empty = true;
    for (std::int64_t i = 0; i < size;) {
        int length = 1;
        const char32_t c = DecodeAt(bytes, size, i, length);
        // A tab runs to the next tab stop, counted from the row's start: each row is a line to
        // Scintilla once a display break ends the row before it.
        const bool tab = c == U'\t';
        const double own = tab ? 0 : WidthOf(c);
        // With a tab width of 40, a tab at x = 50 ends at 80, and so does one at exactly 40.
        const double next = tab ? (std::floor(x / tabWidth_) + 1) * tabWidth_ : x + own;
        // With a width of 10 and characters 4 wide, the third would reach 12, so it starts a row
        // and leaves x at 4. `empty` keeps a first character wider than the pane from giving a
        // break at offset 0.
        if (next > width && !empty && next > x) {
            starts.push_back(i);
            x = tab ? tabWidth_ : own;
        } else {
            x = next;
        }
        empty = false;
        i += length;
    }
    return starts;
}

std::vector<std::int64_t> RowPlanner::Plan(const char* text, std::int64_t size, double width,
                                           std::int64_t longestRow) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::vector<std::int64_t> plan;
    for (std::int64_t lineStart = 0; lineStart < size;) {
        std::int64_t lineEnd = lineStart;
        while (lineEnd < size && !IsLineEnd(bytes[lineEnd])) {
            ++lineEnd;
        }
        std::int64_t rowStart = lineStart;
        for (const std::int64_t start : RowStarts(text + lineStart, lineEnd - lineStart, width)) {
            // A row of many characters of no width is cut by its bytes too.
            for (std::int64_t cut = rowStart + longestRow; cut < lineStart + start; cut += longestRow) {
                // Steps over continuation bytes so that no character is split; a cut that reaches
                // the next row's start is dropped, as that start is added below.
                while ((bytes[cut] & 0xC0) == 0x80 && cut < lineStart + start) {
                    ++cut;
                }
                if (cut < lineStart + start) {
                    plan.push_back(cut);
                }
            }
            rowStart = lineStart + start;
            plan.push_back(rowStart);
        }
        // The last row has no start after it, so it is cut here: 10 ASCII bytes with a
        // `longestRow` of 4 are cut at 4 and 8.
        for (std::int64_t cut = rowStart + longestRow; cut < lineEnd; cut += longestRow) {
            while (cut < lineEnd && (bytes[cut] & 0xC0) == 0x80) {
                ++cut;
            }
            if (cut < lineEnd) {
                plan.push_back(cut);
            }
        }
        // After the CR of a CR LF, the LF counts as an empty line and adds nothing.
        lineStart = lineEnd + 1;
    }
    return plan;
}

} // namespace trindle::platform
