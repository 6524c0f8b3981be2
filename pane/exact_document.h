// The exact text widget's document: the mapping between the exact text (UTF-16 units, display
// breaks left out) and the bytes of the Scintilla editor it works on. It owns the display breaks
// and their undo records, the UTF-16 position index, the count of changes and the store with its
// room check and undo limit. It speaks to Scintilla by messages alone and paints nothing, so that
// it works the same over an editor that is never shown.
//
// Changes are counted here; whether and when a change is reported is the view's concern.
#pragma once

#include "pane/display_breaks.h"
#include "pane/undo_limit.h"
#include "pane/utf16_positions.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

class QsciScintillaBase;

namespace trindle::platform {

class RowPlanner;
class ValidUtf8;

class ExactDocument {
public:
    // The most bytes a document holds, its display breaks included, with room for keys and small
    // pastes beyond it. Scintilla's documents keep 32-bit line starts (a document made with 64-bit
    // positions would still be reported to the widget in 32 bits, by QScintilla's change signal),
    // so a text past 2^31 bytes would be drawn wrong: a store of one is refused instead.
    static constexpr std::int64_t kMostBytes = (std::int64_t(1) << 31) - 1 - (std::int64_t(64) << 20);

    // `mostBytes`: the refusal's bound; tests make it small.
    explicit ExactDocument(QsciScintillaBase& editor, std::int64_t mostBytes = kMostBytes);
    ExactDocument(const ExactDocument&) = delete;
    ExactDocument& operator=(const ExactDocument&) = delete;

    // Gives the editor a document without style bytes (the panes show plain text, and a style byte
    // per character would double the memory of a large text). The editor is switched to UTF-8
    // between this and Attach().
    void Create();
    // Sets the document's line ends and change reports and follows its changes from now on.
    void Attach();

    // --- the text out ---------------------------------------------------------------------

    QString Text() const;
    std::int64_t TextLength() const;
    std::int64_t CountChars() const { return TextLength() - 2 * positions_.CrLfPairs(); }
    std::int64_t LineCount() const;
    // Document bytes [from, from + size), breaks included, where Scintilla keeps them: valid until
    // the next change.
    const char* RangePointer(std::int64_t from, std::int64_t size) const;
    // The text's UTF-8 in document range [from, to), display breaks left out.
    QByteArray TextBytes(std::int64_t from, std::int64_t to) const;

    // Text positions (UTF-16 units, display breaks left out) of document positions and back; a
    // text position where a break sits maps to the document position before the break.
    std::int64_t UnitsAt(std::int64_t pos) const;
    std::int64_t DocPosOfUnits(std::int64_t units, bool roundUp = false) const;

    const DisplayBreaks& Breaks() const { return breaks_; }
    DisplayBreaks& Breaks() { return breaks_; }

    // --- changes --------------------------------------------------------------------------

    // Replaces the whole text as one undo step (none beyond the undo limit), with the caret at the
    // start; throws std::bad_alloc before any change when memory would run out, and TooLong when the
    // text with its display breaks would pass the most bytes a document holds.
    void Store(QStringView text);
    // The same for a text given as its UTF-8, which the document takes as it is.
    void Store(ValidUtf8 text);
    // Replaces bytes [from, to) with `text`, display breaks planned in it, as one undo step.
    // False, and nothing changed, where the document would pass the most bytes it holds.
    bool ReplaceText(std::int64_t from, std::int64_t to, QStringView text);
    // Whether replacing bytes [from, to) with `added` bytes keeps the document within the most bytes
    // it holds.
    bool Holds(std::int64_t from, std::int64_t to, std::int64_t added) const;
    // Replaces bytes [from, to) with `utf8`, whose offsets `breaks` are display breaks.
    void ReplaceBytes(std::int64_t from, std::int64_t to, const QByteArray& utf8,
                      const std::vector<std::int64_t>& breaks = {});
    // Cuts again the display lines that the last changes touched, where they need it.
    void KeepDisplayLinesShort();

    // --- rows -----------------------------------------------------------------------------

    // From now on every line wider than `width` pixels goes in as rows that fit, a display break at
    // each row's end, planned by `planner` (the caller keeps it); null: long lines are cut by their
    // bytes alone. What is stored already keeps its breaks until it is changed.
    void WrapRows(RowPlanner* planner, double width);
    bool WrapsRows() const { return rows_ != nullptr; }
    // Plans every row again (at new widths: a zoom): the rows on screen at once, the rest (of a large
    // text) left for ReplanSome. The moved breaks are undo steps of breaks alone, the caret and the
    // selection kept at their place in the text; no change of the text is counted.
    void ReplanEveryRow();
    // Rows an edit or a zoom left to plan later: the rows after those on screen in a long paragraph.
    // They wait while there is something to redo (a change now would take it away).
    bool RowsPending() const;
    // Plans pending rows until `deadline` has passed (each window of rows a fraction of a
    // millisecond), as one undo step of breaks alone, with the caret, the selection and the top row
    // in view kept at their place in the text; no change is counted.
    void ReplanSome(std::chrono::steady_clock::time_point deadline);
    // The display breaks of `size` bytes of text (offsets before which one goes), as this document
    // places them.
    std::vector<std::int64_t> PlanBreaks(const char* bytes, std::int64_t size) const;
    // `utf8` with its display breaks in; `breaks` gets their offsets in the result.
    QByteArray Shown(QByteArray utf8, std::vector<std::int64_t>& breaks) const;

    // Counts a change Scintilla made itself (typing, deleting, undo, redo), found from its save point,
    // which is then moved here.
    void CountEditorChanges();
    // Every change of the text so far.
    std::uint64_t Changes() const { return changes_; }
    // Set while the widget itself changes the text; a report waits until the change is complete.
    bool Editing() const { return editing_; }

    // --- the revert mark ------------------------------------------------------------------

    // Empties the undo history, so that whatever it holds afterwards was changed after the mark.
    void MarkRevertPoint();
    bool HasRevertMark() const { return revertMark_; }
    bool CanUndo() const;
    // Undoes every change since the mark; false (and no mark) when the history ran out first.
    bool UndoToMark();

    void EmptyUndo();

    // Throws std::bad_alloc unless `bytes` more could be allocated now.
    static void MakeRoom(std::size_t bytes);

    // A store refused for its size.
    struct TooLong : std::length_error {
        TooLong() : std::length_error("the text is longer than a document holds") {}
    };

private:
    struct PlannedStore;

    long Sci(unsigned int msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
    // Copies document range [from, to), display breaks left out, to `out`.
    void CopyWithoutBreaks(std::int64_t from, std::int64_t to, char* out) const;
    bool ReadOnly() const;
    void FollowChange(int position, int type, int length);
    void PlanStore(QStringView text, PlannedStore& plan) const;
    void WriteStore(PlannedStore& plan);
    void ReplaceWithPieces(PlannedStore& plan);
    // With rows, whether a line of this many units may be wider than a row.
    bool LinesMayWrap(std::int64_t longestLineUnits) const;
    void ReplaceAllocated(PlannedStore& plan);
    void InsertSpending(QByteArray& utf8, const std::vector<std::int64_t>& breaks);
    template <typename Write>
    void WriteBytes(std::int64_t from, std::int64_t to, std::int64_t size,
                    const std::vector<std::int64_t>& breaks, const Write& write);
    // Throws TooLong unless a document of `bytes` fits.
    void CheckFits(std::int64_t bytes) const;
    void ConvertForStore(QStringView text, PlannedStore& plan) const;
    void MeasureForStore(PlannedStore& plan) const;
    // Caret, view, length and save point after a store of a text of `units`.
    void EndStore(std::int64_t units);
    void CountChange();
    // The steps of KeepDisplayLinesShort for one display line; `began`: its undo step is open.
    void DropMisplacedBreaks(long line, bool& began);
    void CutLongLine(long line, bool& began);
    // Plans again the rows of display lines [first, last] and those after them on screen, and moves
    // the breaks that are not where the plan puts them; where the rows after still differ from the
    // plan, the rest of the line is left pending.
    void ReplanRows(long first, long last, bool& began);
    // Rows still to plan: from the row holding `from` on, every row up to `until`, and on past it
    // until the plan meets the rows as they stand (rows planned for the same width from the same
    // start are the same rows).
    struct PendingRows {
        std::int64_t from;
        std::int64_t until;
    };
    // Plans a window of rows from `rows.from`: at least through document position `through`, and at
    // least `bytes` of text where the line goes on; moves the breaks that differ from the plan. What
    // is left of `rows`, if anything, is returned.
    std::optional<PendingRows> ReplanWindow(PendingRows rows, std::int64_t through, std::int64_t bytes,
                                            bool& began);
    // Replaces document range [from, to), which holds `text`'s bytes with breaks before the offsets
    // `existing`, with the same bytes with breaks before `planned`: one change of breaks alone.
    void MoveBreaks(std::int64_t from, std::int64_t to, const char* text, std::int64_t size,
                    const std::vector<std::int64_t>& planned, bool& began);
    // A place in the text that changes of breaks alone keep: a place at a row's start stays after
    // the break there.
    struct Place {
        std::int64_t text;
        bool rowStart;
    };
    Place PlaceOf(std::int64_t pos) const;
    std::int64_t PosOf(Place place) const;
    // Plans pending rows (the first window at least through `through`) until `deadline` has passed;
    // see ReplanSome.
    void PlanPendingRows(std::chrono::steady_clock::time_point deadline, std::int64_t through);
    // Moves the pending rows' positions with a change of [at, at + removed) to `added` bytes.
    void MovePending(std::int64_t at, std::int64_t removed, std::int64_t added);
    void MendBytes(long from, long to, const QByteArray& bytes, const std::vector<std::int64_t>& breaks,
                   bool& began);
    // The byte at `pos`, or -1 outside the document.
    int ByteAt(long pos) const;
    // A break at `pos` sits next to a line end or an end of the document.
    bool Misplaced(long pos) const;

    QsciScintillaBase& editor_;
    const std::int64_t mostBytes_;
    Utf16Positions positions_;
    DisplayBreaks breaks_;
    // Counts every change of the text. Scintilla's own changes are counted when they are found.
    std::uint64_t changes_ = 0;
    bool editing_ = false;
    // The undo history holds every change since MarkRevertPoint().
    bool revertMark_ = false;
    static constexpr int kMaxRevertSteps = 1 << 20;
    // UTF-16 length, valid while `lengthAt_` equals `changes_` and the document is at its save point.
    mutable std::int64_t length_ = 0;
    mutable std::uint64_t lengthAt_ = 0;
    RowPlanner* rows_ = nullptr;
    double rowWidth_ = 0;
    std::vector<PendingRows> pending_;
    // After an edit the rows on screen are planned at once, up to this many after the touched ones.
    static constexpr long kReplannedRows = 256;
    // Touched rows up to about twice this many are planned again as one window.
    static constexpr long kTouchedRows = 8;
};

} // namespace trindle::platform
