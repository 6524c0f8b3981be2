// The rows of a document that wraps its long lines: the planner that places their breaks, the width
// they fit, and the rows an edit or a zoom left to plan later. It plans windows of rows against the
// breaks as they stand and moves the breaks that differ from the plan, each move a change of breaks
// alone made through the document's `Mend`. Undo steps, the caret and the change count are the
// document's concern.
#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QsciScintillaBase;

namespace trindle::platform {

class DisplayBreaks;
class RowPlanner;

class RowKeeper {
public:
    // Replaces document bytes [from, to) with `bytes`, whose offsets `breaks` are display breaks;
    // the first such change sets `began` and opens their undo step.
    using Mend = std::function<void(std::int64_t from, std::int64_t to, const QByteArray& bytes,
                                    const std::vector<std::int64_t>& breaks, bool& began)>;

    RowKeeper(QsciScintillaBase& editor, DisplayBreaks& breaks, Mend mend);

    // Lines wider than `width` pixels go in as rows planned by `planner` (the caller keeps it); null:
    // long lines are cut by their bytes alone.
    void Wrap(RowPlanner* planner, double width);
    bool Wraps() const { return planner_ != nullptr; }
    RowPlanner* Planner() const { return planner_; }
    double Width() const { return width_; }
    // The display breaks of `size` bytes of text (offsets before which one goes).
    std::vector<std::int64_t> PlanBreaks(const char* bytes, std::int64_t size) const;
    // `utf8` with its display breaks in; `breaks` gets their offsets in the result.
    QByteArray Shown(QByteArray utf8, std::vector<std::int64_t>& breaks) const;
    // With rows, whether a line of this many units may be wider than a row.
    bool LinesMayWrap(std::int64_t longestLineUnits) const;

    // Rows still to plan: from the row holding `from` on, every row up to `until`, and on past it
    // until the plan meets the rows as they stand (rows planned for the same width from the same
    // start are the same rows).
    struct PendingRows {
        std::int64_t from;
        std::int64_t until;
        bool operator==(const PendingRows&) const = default;
    };
    bool HasPending() const { return !pending_.empty(); }
    void ForgetPending() { pending_.clear(); }
    // `rows` after a change of document bytes [at, at + removed) to `added` bytes: positions after
    // the change move with it, positions inside a removal go to its start.
    static PendingRows Moved(PendingRows rows, std::int64_t at, std::int64_t removed, std::int64_t added);
    void MovePending(std::int64_t at, std::int64_t removed, std::int64_t added);

    // Plans again the rows of display lines [first, last] and those after them on screen, and moves
    // the breaks that are not where the plan puts them; where the rows after still differ from the
    // plan, the rest of the line is left pending.
    void ReplanTouched(long first, long last, bool& began);
    // Makes every row pending, from the top one in view to the text's end first, and returns the end
    // of the last row on screen: what the first window plans at least.
    std::int64_t PendEveryRow();
    // Plans pending rows, the first window at least through `through`, until `deadline` has passed.
    void PlanPending(std::chrono::steady_clock::time_point deadline, std::int64_t through, bool& began);

    // How far a window's plan holds: from the window's start up to text offset `limit` (a break of
    // the plan, or the window's end); `met`: from there on the rows as they stand are the plan's.
    struct Reach {
        std::int64_t limit;
        bool met;
        bool operator==(const Reach&) const = default;
    };
    // `planned` and `existing`: break offsets in a window's text of `size` bytes, ascending;
    // `goesOn`: the line goes on past the window; `meetFrom`: the first offset where the plan may
    // meet a row as it stands.
    static Reach ReachOf(const std::vector<std::int64_t>& planned, const std::vector<std::int64_t>& existing,
                         std::int64_t size, std::int64_t meetFrom, bool goesOn);
    // The one change that turns breaks `kept` into `wanted` (text offsets, ascending, different): the
    // text offsets [lo, hi] it spans, the breaks of `kept` before `lo` and through `hi`, and the
    // breaks of `wanted` in it as offsets from `lo`.
    struct BreakMove {
        std::int64_t lo;
        std::int64_t hi;
        std::int64_t keptBeforeLo;
        std::int64_t keptThroughHi;
        std::vector<std::int64_t> moved;
        bool operator==(const BreakMove&) const = default;
    };
    static BreakMove MoveOf(const std::vector<std::int64_t>& kept, const std::vector<std::int64_t>& wanted);

private:
    // A window of whole display lines: document range [start, end); `goesOn`: its line goes on.
    struct Window {
        std::int64_t start;
        std::int64_t end;
        bool goesOn;
    };
    // A window's text without its breaks, and the offsets in it before which its breaks sit.
    struct WindowText {
        QByteArray text;
        std::vector<std::int64_t> existing;
    };
    long Sci(unsigned int msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
    std::int64_t LineStart(long line) const;
    std::int64_t LineEnd(long line) const;
    Window WindowOf(PendingRows rows, std::int64_t through, std::int64_t bytes) const;
    WindowText TextOf(Window window) const;
    // Plans a window of rows from `rows.from`: at least through document position `through`, and at
    // least `bytes` of text where the line goes on; moves the breaks that differ from the plan. What
    // is left of `rows`, if anything, is returned.
    std::optional<PendingRows> ReplanWindow(PendingRows rows, std::int64_t through, std::int64_t bytes,
                                            bool& began);
    // Moves the breaks of window text `text` up to `limit` where the plan puts them.
    void MoveToPlan(Window window, const WindowText& text, const std::vector<std::int64_t>& planned,
                    std::int64_t limit, bool& began);
    // What is left of `rows` after a window planned up to `limit`.
    std::optional<PendingRows> RestOf(PendingRows rows, Window window, const WindowText& text,
                                      const std::vector<std::int64_t>& planned, Reach reach) const;
    // Replaces document range [from, to), which holds `text`'s bytes with breaks, with the same bytes
    // with breaks before `planned`: one change of breaks alone.
    void MoveBreaks(std::int64_t from, std::int64_t to, const char* text, std::int64_t size,
                    const std::vector<std::int64_t>& planned, bool& began);

    QsciScintillaBase& editor_;
    DisplayBreaks& breaks_;
    Mend mend_;
    RowPlanner* planner_ = nullptr;
    double width_ = 0;
    std::vector<PendingRows> pending_;
};

} // namespace trindle::platform
