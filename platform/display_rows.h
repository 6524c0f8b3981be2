// Where the rows of one line of the pane end when each row is as wide as the pane, found without
// Scintilla laying the line out. Scintilla draws the pane's text one character after another, each
// as wide as it is alone (the pane's font and its fallbacks do not kern), and a tab up to the next
// multiple of its width from the start of its line; so the widths of the characters, each measured
// once, place every row's end, at a cost of a table look-up per character where a layout of the
// line costs about a microsecond per character.
//
// This is meant for display breaks placed at the rows' ends, so that a long line reads as a
// paragraph with every row full.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace trindle::platform {

class RowPlanner {
public:
    // The width in pixels of one character (a code point, never a tab or a line end) as the pane
    // draws it.
    using Measure = std::function<double(char32_t)>;

    RowPlanner(Measure measure, double tabWidth);

    // The width of `c`, measured on its first use.
    double WidthOf(char32_t c);
    double TabWidth() const { return tabWidth_; }

    // Offsets in `size` bytes of UTF-8 of one line (no line end in them) at which a row after the
    // first starts: each row is at most `width` pixels wide and holds every character that fits,
    // a row holds at least one character, and a character of no width (a combining mark) stays
    // with the one before it. Bytes that are not UTF-8 are measured as U+FFFD each.
    std::vector<std::int64_t> RowStarts(const char* bytes, std::int64_t size, double width);

    // Offsets in `size` bytes of UTF-8 holding any number of lines (ended by CR LF, CR or LF) before
    // which a display break goes, so that no row is wider than `width` pixels nor longer than
    // `longestRow` bytes: only inside lines, at a character's start, never at a line's start or end.
    std::vector<std::int64_t> Plan(const char* bytes, std::int64_t size, double width,
                                   std::int64_t longestRow);

private:
    Measure measure_;
    double tabWidth_;
    // The Basic Multilingual Plane's widths by code point (negative: not measured yet), the rest by hash.
    std::vector<float> basic_;
    std::unordered_map<char32_t, double> astral_;
};

} // namespace trindle::platform
