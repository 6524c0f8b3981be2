// The rows of a wrapping document planned in windows: after an edit the rows on screen at once, the
// rest of a long paragraph later, each window compared with the breaks as they stand.
#include "pane/row_keeper.h"

#include "pane/display_breaks.h"
#include "pane/row_planner.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace trindle::platform {

namespace {

// After an edit the rows on screen are planned at once, up to this many after the touched ones.
constexpr long kReplannedRows = 256;
// After an edit the rows on screen are planned at once in a window of at least this many bytes
// (the whole paragraph where it is no longer); the rest waits for idle time.
constexpr std::int64_t kEditWindowBytes = std::int64_t(16) << 10;
// Idle time plans windows of about this many bytes, each a fraction of a millisecond.
constexpr std::int64_t kIdleWindowBytes = std::int64_t(32) << 10;

// The offsets of `offsets` up to and including `limit`.
std::vector<std::int64_t> UpTo(const std::vector<std::int64_t>& offsets, std::int64_t limit) {
    return std::vector<std::int64_t>(offsets.begin(),
                                     std::upper_bound(offsets.begin(), offsets.end(), limit));
}

} // namespace

RowKeeper::RowKeeper(QsciScintillaBase& editor, DisplayBreaks& breaks, Mend mend)
    : editor_(editor), breaks_(breaks), mend_(std::move(mend)) {}

long RowKeeper::Sci(unsigned int msg, std::uintptr_t wParam, std::intptr_t lParam) const {
    return editor_.SendScintilla(msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

std::int64_t RowKeeper::LineStart(long line) const {
    return Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
}

std::int64_t RowKeeper::LineEnd(long line) const {
    return Sci(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
}

void RowKeeper::Wrap(RowPlanner* planner, double width) {
    planner_ = planner;
    width_ = width;
}

std::vector<std::int64_t> RowKeeper::PlanBreaks(const char* bytes, std::int64_t size) const {
    return planner_ != nullptr ? planner_->Plan(bytes, size, width_, DisplayBreaks::kLongestLine)
                               : DisplayBreaks::Plan(bytes, size);
}

QByteArray RowKeeper::Shown(QByteArray utf8, std::vector<std::int64_t>& breaks) const {
    breaks = PlanBreaks(utf8.constData(), utf8.size());
    return DisplayBreaks::WithBreaks(std::move(utf8), breaks);
}

bool RowKeeper::LinesMayWrap(std::int64_t longestLineUnits) const {
    // A unit is taken as at most as wide as a tab stop or two full-width characters.
    if (planner_ == nullptr)
        return false;
    const double widest = std::max(planner_->TabWidth(), 2 * planner_->WidthOf(U'\u3000'));
    return widest * double(longestLineUnits) > width_;
}

RowKeeper::PendingRows RowKeeper::Moved(PendingRows rows, std::int64_t at, std::int64_t removed,
                                        std::int64_t added) {
    for (std::int64_t* pos : {&rows.from, &rows.until}) {
        if (removed > 0 ? *pos >= at + removed : *pos > at)
            *pos += added - removed;
        else if (*pos > at)
            *pos = at;
    }
    return rows;
}

void RowKeeper::MovePending(std::int64_t at, std::int64_t removed, std::int64_t added) {
    for (PendingRows& rows : pending_)
        rows = Moved(rows, at, removed, added);
}

void RowKeeper::ReplanTouched(long first, long last, bool& began) {
    // The rows from the touched ones down to the last on screen (where the paragraph goes on that
    // far), up to a bound.
    const long bottom =
        Sci(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE) + Sci(QsciScintillaBase::SCI_LINESONSCREEN);
    const long through = std::min(std::max(last, bottom), last + kReplannedRows);
    const long lines = Sci(QsciScintillaBase::SCI_GETLINECOUNT);
    // The plan may meet the rows as they stand from the end of the last touched row on.
    const std::optional<PendingRows> rest = ReplanWindow(
        {LineStart(first), LineEnd(last)}, LineEnd(std::min(through, lines - 1)), kEditWindowBytes, began);
    if (rest)
        pending_.push_back(*rest);
}

// Every row from the top one in view to the text's end, then every row before it (on past it until
// the plan meets the rows planned already).
std::int64_t RowKeeper::PendEveryRow() {
    const std::int64_t length = Sci(QsciScintillaBase::SCI_GETLENGTH);
    const long top = Sci(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long bottom = std::min(top + Sci(QsciScintillaBase::SCI_LINESONSCREEN),
                                 Sci(QsciScintillaBase::SCI_GETLINECOUNT) - 1);
    const std::int64_t topStart = LineStart(top);
    pending_.clear();
    pending_.push_back({0, topStart});
    pending_.push_back({topStart, length});
    return LineEnd(bottom);
}

void RowKeeper::PlanPending(std::chrono::steady_clock::time_point deadline, std::int64_t through,
                            bool& began) {
    do {
        const PendingRows rows = pending_.back();
        pending_.pop_back();
        const std::optional<PendingRows> rest =
            ReplanWindow(rows, std::max(through, rows.from), kIdleWindowBytes, began);
        through = 0;
        if (rest)
            pending_.push_back(*rest);
    } while (!pending_.empty() && std::chrono::steady_clock::now() < deadline);
}

// The window: rows through `through`, and on for `bytes` where the line goes on (or `rows` go on to
// other lines), and two rows more where the line goes on. The row before the first may take what the
// first row lost, so the window starts there.
RowKeeper::Window RowKeeper::WindowOf(PendingRows rows, std::int64_t through, std::int64_t bytes) const {
    const long lines = Sci(QsciScintillaBase::SCI_GETLINECOUNT);
    const auto joined = [&](long line) { return line + 1 < lines && breaks_.IsBreak(LineEnd(line)); };
    const std::int64_t length = Sci(QsciScintillaBase::SCI_GETLENGTH);
    long first = Sci(QsciScintillaBase::SCI_LINEFROMPOSITION,
                     static_cast<std::uintptr_t>(std::clamp<std::int64_t>(rows.from, 0, length)));
    if (first > 0 && breaks_.IsBreak(LineStart(first) - 1))
        --first;
    const std::int64_t start = LineStart(first);
    long last = first;
    while (last + 1 < lines && (LineEnd(last) < through || ((joined(last) || LineEnd(last) < rows.until) &&
                                                            LineEnd(last) - start < bytes))) {
        ++last;
    }
    for (int more = 0; more < 2 && joined(last); ++more)
        ++last;
    return Window{start, LineEnd(last), joined(last)};
}

RowKeeper::WindowText RowKeeper::TextOf(Window window) const {
    const auto [start, end, goesOn] = window;
    const auto* bytes = reinterpret_cast<const char*>(
        Sci(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(start), end - start));
    const std::vector<std::int64_t>& all = breaks_.Positions();
    const std::int64_t within = breaks_.Within(start, end);
    WindowText out;
    out.existing.reserve(static_cast<std::size_t>(within));
    out.text.resize(end - start - within);
    DisplayBreaks::CopyWithout(bytes, start, end, all, out.text.data(), &out.existing);
    return out;
}

std::optional<RowKeeper::PendingRows> RowKeeper::ReplanWindow(PendingRows rows, std::int64_t through,
                                                              std::int64_t bytes, bool& began) {
    const Window window = WindowOf(rows, through, bytes);
    const WindowText text = TextOf(window);
    const std::vector<std::int64_t> planned = window.end > window.start
                                                  ? PlanBreaks(text.text.constData(), text.text.size())
                                                  : std::vector<std::int64_t>{};
    // A row start after a break (where a window before stopped) meets from the next break on: the
    // rows after it are the old ones, not planned from it.
    const std::int64_t until = std::clamp(rows.until, window.start, window.end);
    const std::int64_t meetFrom = until - window.start - breaks_.Within(window.start, until) +
                                  (rows.until > window.start && breaks_.IsBreak(rows.until - 1) ? 1 : 0);
    const Reach reach = ReachOf(planned, text.existing, text.text.size(), meetFrom, window.goesOn);
    MoveToPlan(window, text, planned, reach.limit, began);
    return RestOf(rows, window, text, planned, reach);
}

// Where the line goes on past the window, the plan holds up to the first planned break that meets a
// break as it stands, with a planned row after it inside the window: the rows after it are those the
// plan would give. Where none meets, it holds up to its last break but one.
RowKeeper::Reach RowKeeper::ReachOf(const std::vector<std::int64_t>& planned,
                                    const std::vector<std::int64_t>& existing, std::int64_t size,
                                    std::int64_t meetFrom, bool goesOn) {
    if (!goesOn || planned.size() < 2)
        return Reach{size, !goesOn};
    for (std::size_t k = 0; k + 1 < planned.size(); ++k) {
        if (planned[k] >= meetFrom && std::binary_search(existing.begin(), existing.end(), planned[k]))
            return Reach{planned[k], true};
    }
    return Reach{planned[planned.size() - 2], false};
}

// One change from the first break that differs to the last.
RowKeeper::BreakMove RowKeeper::MoveOf(const std::vector<std::int64_t>& kept,
                                       const std::vector<std::int64_t>& wanted) {
    std::vector<std::int64_t> differ;
    std::set_symmetric_difference(kept.begin(), kept.end(), wanted.begin(), wanted.end(),
                                  std::back_inserter(differ));
    BreakMove move{differ.front(), differ.back(), 0, 0, {}};
    move.keptBeforeLo = std::lower_bound(kept.begin(), kept.end(), move.lo) - kept.begin();
    move.keptThroughHi = std::upper_bound(kept.begin(), kept.end(), move.hi) - kept.begin();
    for (auto it = std::lower_bound(wanted.begin(), wanted.end(), move.lo);
         it != wanted.end() && *it <= move.hi; ++it) {
        move.moved.push_back(*it - move.lo);
    }
    return move;
}

void RowKeeper::MoveToPlan(Window window, const WindowText& text, const std::vector<std::int64_t>& planned,
                           std::int64_t limit, bool& began) {
    const std::vector<std::int64_t> kept = UpTo(text.existing, limit);
    const std::vector<std::int64_t> wanted = UpTo(planned, limit);
    if (kept == wanted)
        return;
    const BreakMove move = MoveOf(kept, wanted);
    MoveBreaks(window.start + move.lo + move.keptBeforeLo, window.start + move.hi + move.keptThroughHi,
               text.text.constData() + move.lo, move.hi - move.lo, move.moved, began);
}

// Called once the window's breaks are moved: the document's lines are those after the change.
std::optional<RowKeeper::PendingRows> RowKeeper::RestOf(PendingRows rows, Window window,
                                                        const WindowText& text,
                                                        const std::vector<std::int64_t>& planned,
                                                        Reach reach) const {
    if (!reach.met) {
        // The row after the last planned break is left to plan, with what is left of `rows`.
        const std::int64_t breaksBeforeLimit =
            std::lower_bound(planned.begin(), planned.end(), reach.limit) - planned.begin();
        const std::int64_t next = window.start + reach.limit + breaksBeforeLimit + 1;
        return PendingRows{next, std::max(rows.until, next)};
    }
    if (window.goesOn || rows.until <= window.end)
        return std::nullopt;
    // Where `rows` reach past the window's line, the next line of the text is next.
    const std::int64_t shownEnd = window.start + static_cast<std::int64_t>(text.text.size()) +
                                  static_cast<std::int64_t>(planned.size());
    const long nextLine =
        Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(shownEnd)) + 1;
    if (nextLine >= Sci(QsciScintillaBase::SCI_GETLINECOUNT))
        return std::nullopt;
    const std::int64_t next = LineStart(nextLine);
    return PendingRows{next, rows.until + (next - window.end)};
}

void RowKeeper::MoveBreaks(std::int64_t from, std::int64_t to, const char* text, std::int64_t size,
                           const std::vector<std::int64_t>& planned, bool& began) {
    std::vector<std::int64_t> breaks = planned;
    QByteArray bytes = DisplayBreaks::WithBreaks(QByteArray(text, size), breaks);
    breaks_.SetRebreaking(true);
    struct Done {
        DisplayBreaks& breaks;
        ~Done() { breaks.SetRebreaking(false); }
    } done{breaks_};
    mend_(from, to, bytes, breaks, began);
}

} // namespace trindle::platform
