// Where the rows of one line of the pane end when each row is as wide as the pane, found without
// Scintilla laying the line out. Scintilla draws the pane's text one cluster after another (a
// character, or one with the marks and joiners drawn with it), each about as wide as it is alone,
// and a tab up to the next multiple of its width from the start of its line, or to the one after
// where it would end less than 2 px before it; so the widths of the clusters, each measured once,
// place every row's end, at a cost of a table look-up per character where a layout of the line
// costs about a microsecond per character. A row ends where Unicode's line breaking rules allow
// (row_break_rules.h), spaces at its end staying on it; only a row with no such place is cut
// between clusters.
//
// This is meant for display breaks placed at the rows' ends, so that a long line reads as a
// paragraph with every row full.
//
// Widths are kept in fixed point (1/1024 px), so that a row's width is the same sum in whatever
// order or grouping its characters are added: a run of printable ASCII of one width is added in one
// step. A text is planned in chunks of a fixed size on several cores; a row starts at every chunk
// boundary inside a line (one short row per chunk, a few thousand rows apart), so the same bytes
// give the same breaks on any number of cores.
#pragma once

#include "encoding/utf8_units.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace trindle::platform {

class RowPlanner {
public:
    // The width in pixels of one character (a code point, never a tab or a line end) as the pane
    // draws it. It is called only on the thread that calls the planner.
    using Measure = std::function<double(char32_t)>;
    // The width in pixels of a cluster of several code points (a letter with its marks, an emoji
    // sequence, a flag) as the pane draws it; none: the sum of its code points' widths.
    using MeasureCluster = std::function<double(std::u32string_view)>;

    // How Plan shares a text out among threads. The breaks depend on `chunkBytes` and never on
    // `threads`.
    // A chunk starts after a line end that lies this close after its place, rather than inside a
    // line.
    static constexpr std::int64_t kLineEndReach = 4096;
    struct Pieces {
        // A row starts at each multiple of this inside a line, moved forward to a character's start
        // and past combining marks.
        std::int64_t chunkBytes = std::int64_t{256} << 10;
        // Threads to plan the chunks on; 0: one per core this process may run on, up to eight.
        int threads = 0;
    };

    RowPlanner(Measure measure, double tabWidth, MeasureCluster measureCluster = {});

    // The width of `c`, measured on its first use.
    double WidthOf(char32_t c);
    double TabWidth() const { return double(tabUnits_) / 1024; }

    // Offsets in `size` bytes of UTF-8 of one line (no line end in them) at which a row after the
    // first starts: each row is at most `width` pixels wide (spaces at its end left out) and holds
    // every character up to the last place to end a row that fits, a row holds at least one
    // cluster, and a character of no width (a combining mark) stays
    // with the one before it. Bytes that are not UTF-8 are measured as U+FFFD each.
    std::vector<std::int64_t> RowStarts(const char* bytes, std::int64_t size, double width);

    // Offsets in `size` bytes of UTF-8 holding any number of lines (ended by CR LF, CR or LF) before
    // which a display break goes, so that no row is wider than `width` pixels nor longer than
    // `longestRow` bytes (at least 1): only inside lines, at a character's start, never at a line's
    // start or end. Each row is planned as Scintilla shows it once the break before it ends a line:
    // its tabs run to stops counted from the row's start. A line that is drawn within `width` as it
    // is (summed from the widths, its tabs to their stops) is passed over without looking for places
    // to break it. `lines` (optional) gets the text's lines and the bytes of its longest, counted in
    // the same pass, as LineEndsIn counts them.
    std::vector<std::int64_t> Plan(const char* bytes, std::int64_t size, double width,
                                   std::int64_t longestRow, LineEnds* lines = nullptr);
    std::vector<std::int64_t> Plan(const char* bytes, std::int64_t size, double width,
                                   std::int64_t longestRow, const Pieces& pieces, LineEnds* lines = nullptr);

private:
    struct Geometry;
    struct ChunkPlan;
    struct ChunkLines;
    struct ChunkRows;
    struct LineWalk;

    // Widths in 1/1024 px; kUnknown where a character is not measured yet.
    static constexpr std::int32_t kUnknown = -1;

    std::int32_t Units(char32_t c) const;
    Geometry GeometryFor(double width, std::int64_t longestRow);
    // Plans [from, to) of `bytes`, reading the widths only (safe on many threads at once): a
    // character not measured yet is noted in the plan, which is then tentative.
    void PlanChunk(const unsigned char* bytes, std::int64_t from, std::int64_t to, const Geometry& geometry,
                   ChunkPlan& plan) const;
    // Plans the lines of [from, to) that may be wider than a row (and a line the chunk starts inside)
    // as PlanChunk does, passing over those that fit, and counts the chunk's line ends.
    void PlanWideLines(const unsigned char* bytes, std::int64_t size, std::int64_t from, std::int64_t to,
                       const Geometry& geometry, ChunkPlan& plan, ChunkLines& lines) const;
    // The first line end (CR or LF) in [from, to) of a line starting at `from`, or `to`; `fits`:
    // the line is no wider than a row and holds no more bytes than one, summed exactly as PlanChunk
    // adds its clusters up. False wherever the sum could differ from PlanChunk's: a blob, a cluster
    // of several code points, a character outside the Basic Multilingual Plane or not measured yet,
    // a tab near its stop after a run that PlanChunk measures whole.
    std::int64_t WalkLine(const unsigned char* bytes, std::int64_t from, std::int64_t to,
                          const Geometry& geometry, bool& fits) const;
    // Plans the chunks `which` of those starting at `starts` (the text's size last) on `threads`.
    void PlanChunks(const unsigned char* bytes, const std::vector<std::int64_t>& starts,
                    const std::vector<std::size_t>& which, int threads, const Geometry& geometry,
                    std::vector<ChunkPlan>& plans, std::vector<ChunkLines>& lines) const;
    // The text's lines and its longest, from its chunks' counts in order.
    static LineEnds CountLines(const std::vector<ChunkLines>& chunkLines);
    // The chunks' breaks in order.
    static std::vector<std::int64_t> JoinBreaks(const std::vector<ChunkPlan>& plans);
    // Measures what the plans noted; true if any was noted.
    bool MeasureNoted(const std::vector<ChunkPlan>& plans);
    std::int32_t ClusterUnits(const std::string& cluster);

    Measure measure_;
    MeasureCluster measureCluster_;
    std::int32_t tabUnits_;
    // The Basic Multilingual Plane's widths by code point, the rest by hash. Both are written only
    // between the parallel passes, on the calling thread.
    std::vector<std::int32_t> basic_;
    // The same widths for the characters of the Basic Multilingual Plane that are drawn alone, as
    // they measure: kUnknown for a blob, a tab or line end, a mark or joiner, U+FFFD and any
    // character not measured yet. A line made of these alone is summed with one look-up each.
    std::vector<std::int32_t> plain_;
    std::unordered_map<char32_t, std::int32_t> astral_;
    // Clusters of several code points by their bytes.
    std::unordered_map<std::string, std::int32_t> clusters_;
};

} // namespace trindle::platform
