// A store's plan: its bytes, its breaks, its undo step and its peak, and the steps a large text
// goes in by.
#include "pane/store_planner.h"

#include "pane/display_breaks.h"
#include "pane/row_keeper.h"
#include "pane/row_planner.h"
#include "pane/undo_limit.h"

#include "encoding/utf8_of.h"
#include "encoding/utf8_units.h"
#include "engine/utf8_bytes.h"

#include <algorithm>
#include <utility>

namespace trindle::platform {

namespace {

// Where the step from `at` ends: at the first character start past the huge page boundary about a
// step on, never between a CR and its LF; at the text's end for the last step.
std::int64_t StepEnd(const char* bytes, std::int64_t size, std::int64_t at, std::int64_t step) {
    constexpr std::uintptr_t kAlign = StorePlanner::kStepAlign;
    if (size - at <= step + static_cast<std::int64_t>(kAlign))
        return size;
    const auto base = reinterpret_cast<std::uintptr_t>(bytes);
    const std::uintptr_t boundary =
        (base + static_cast<std::uintptr_t>(at + step) + kAlign - 1) & ~(kAlign - 1);
    auto end = static_cast<std::int64_t>(boundary - base);
    while (end < size &&
           (engine::utf8::IsContinuation(bytes[end]) || (bytes[end] == '\n' && bytes[end - 1] == '\r'))) {
        ++end;
    }
    return end;
}

} // namespace

// Scintilla grows its buffer, copying all of it, whenever the room left is no more than an
// insertion (or the terminating byte a pointer to the whole text asks for): with a few megabytes to
// spare, the first keys and pastes after a large store find room where they go.
std::int64_t StorePlanner::KeyRoom(std::int64_t bytes) {
    constexpr std::int64_t kMostRoom = std::int64_t(4) << 20;
    return std::min(bytes / 16, kMostRoom) + 64;
}

// The first step is a huge page or two: the gap is left at its end.
std::vector<std::int64_t> StorePlanner::StepEnds(const char* bytes, std::int64_t size) {
    std::vector<std::int64_t> ends;
    for (std::int64_t at = 0; at < size; at = ends.back())
        ends.push_back(StepEnd(bytes, size, at, ends.empty() ? 1 : kInsertStep));
    return ends;
}

// Scintilla does not survive running out of memory: an allocation that fails in the middle of a
// change leaves its buffer or line index half changed and the document refusing every later change,
// and some of its allocations sit where an exception ends the process. So the store asks for all of
// it first. Counted from Scintilla's own work: the new text's buffer (the old one is freed, which is
// not counted here); with undo, a copy of the old and of the new text; the line start index and the
// UTF-16 line index, 4 bytes a line each, grown by a sixth at a time (old and new array alive while
// one grows: 16 bytes a line at the most); and, for a text with line breaks, the copy of its longest
// line that the UTF-16 index is counted from, which grows by doubling.
std::size_t StorePlanner::PeakBytes(std::int64_t size, std::int64_t lines, std::int64_t longest,
                                    std::int64_t oldBytes, bool keepUndo) {
    const std::int64_t longestLine = lines > 1 ? longest : 0;
    std::int64_t peak =
        size + KeyRoom(size) + (keepUndo ? oldBytes + size : 0) + 16 * lines + 3 * longestLine;
    // Bookkeeping of its own (undo actions, caches, growth steps).
    peak += peak / 32 + (1 << 20);
    return static_cast<std::size_t>(peak);
}

void StorePlanner::CheckFits(std::int64_t bytes) const {
    if (bytes > mostBytes_)
        throw StoreTooLong();
}

// A large text whose lines are all short enough to need no display break (a line of n units is at
// most 3n bytes) is measured from its units, and its bytes are written on other cores while
// Scintilla makes room for them; any other is converted first and measured from its bytes.
void StorePlanner::PlanText(QStringView text, std::int64_t oldBytes, std::int64_t oldUnits,
                            PlannedStore& plan) const {
    plan.oldBytes = oldBytes;
    plan.keepUndo = oldUnits <= kUndoLimitUnits && text.size() <= kUndoLimitUnits;
    if (text.size() >= kUtf8InPiecesFrom)
        plan.pieces.emplace(text, true);
    const auto& pieces = plan.pieces;
    if (pieces)
        CheckFits(pieces->Bytes());
    // Rows planned after the old text is gone may add a break to every character at the most: where
    // that might not fit, the breaks are planned and counted first.
    if (pieces && pieces->Exact() && 3 * pieces->LongestLineUnits() <= DisplayBreaks::kLongestLine &&
        (!rows_.LinesMayWrap(pieces->LongestLineUnits()) || 2 * pieces->Bytes() <= mostBytes_)) {
        plan.peak = PeakBytes(pieces->Bytes(), pieces->Lines(), 3 * pieces->LongestLineUnits(), plan.oldBytes,
                              plan.keepUndo);
        // Rows are planned once the bytes are written; where a line may be wider than a row, room for
        // the text grown by its breaks (taken as one in eight bytes), each a byte and a line (17 bytes
        // at the peak), and for the grown buffer beside the old one should the allocator move it.
        if (rows_.LinesMayWrap(pieces->LongestLineUnits()))
            plan.peak += static_cast<std::size_t>(pieces->Bytes() +
                                                  17 * (plan.keepUndo ? 2 : 1) * pieces->Bytes() / 8);
    } else {
        ConvertText(text, plan);
    }
}

void StorePlanner::PlanBytes(QByteArray utf8, std::int64_t units, std::int64_t oldBytes,
                             std::int64_t oldUnits, PlannedStore& plan) const {
    plan.oldBytes = oldBytes;
    plan.keepUndo = oldUnits <= kUndoLimitUnits && units <= kUndoLimitUnits;
    CheckFits(utf8.size());
    plan.utf8 = std::move(utf8);
    plan.allocate = true;
    Measure(plan);
}

void StorePlanner::ConvertText(QStringView text, PlannedStore& plan) const {
    // Converted here from what was measured before, rather than measured once more.
    plan.utf8 = plan.pieces ? plan.pieces->Take() : Utf8Of(text);
    plan.pieces.reset();
    Measure(plan);
}

// The peak of storing `plan.utf8`, and its display breaks where its lines are too long to show.
// With rows, the planner counts the lines in the pass that plans them.
void StorePlanner::Measure(PlannedStore& plan) const {
    LineEnds ends;
    if (rows_.Wraps()) {
        plan.breaks = rows_.Planner()->Plan(plan.utf8.constData(), plan.utf8.size(), rows_.Width(),
                                            DisplayBreaks::kLongestLine, &ends);
    } else {
        ends = LineEndsIn(plan.utf8.constData(), plan.utf8.size());
        if (ends.longest > DisplayBreaks::kLongestLine)
            plan.breaks = rows_.PlanBreaks(plan.utf8.constData(), plan.utf8.size());
    }
    plan.peak = PeakBytes(plan.utf8.size(), ends.lines, ends.longest, plan.oldBytes, plan.keepUndo);
    // Lines longer than a display line go in with display breaks: a byte each, and a line more
    // for Scintilla's line index (16 bytes at its peak).
    if (!plan.breaks.empty()) {
        plan.utf8 = DisplayBreaks::WithBreaks(std::move(plan.utf8), plan.breaks);
        plan.peak += 17 * (plan.keepUndo ? 2 : 1) * plan.breaks.size();
    }
    CheckFits(plan.utf8.size());
}

} // namespace trindle::platform
