// The exact text widget's document: changes and their count, the store written as one undo step,
// undo to the revert mark and the display lines kept short.
#include "pane/exact_document.h"

#include "pane/page_release.h"

#include "encoding/valid_utf8.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <utility>

namespace trindle::platform {

ExactDocument::ExactDocument(QsciScintillaBase& editor, std::int64_t mostBytes)
    : editor_(editor), mostBytes_(mostBytes), positions_(editor),
      rows_(editor, breaks_,
            [this](std::int64_t from, std::int64_t to, const QByteArray& bytes,
                   const std::vector<std::int64_t>& breaks, bool& began) {
                MendBytes(static_cast<long>(from), static_cast<long>(to), bytes, breaks, began);
            }) {}

long ExactDocument::Sci(unsigned int msg, std::uintptr_t wParam, std::intptr_t lParam) const {
    return editor_.SendScintilla(msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

bool ExactDocument::ReadOnly() const { return Sci(QsciScintillaBase::SCI_GETREADONLY) != 0; }

void ExactDocument::Create() {
    const long document =
        Sci(QsciScintillaBase::SCI_CREATEDOCUMENT, 0, QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE);
    Sci(QsciScintillaBase::SCI_SETDOCPOINTER, 0, document);
    Sci(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0, document); // the editor holds its own reference now
}

// Enter types CR LF; a paste keeps its line ends.
void ExactDocument::Attach() {
    Sci(QsciScintillaBase::SCI_SETEOLMODE, QsciScintillaBase::SC_EOL_CRLF);
    Sci(QsciScintillaBase::SCI_SETPASTECONVERTENDINGS, 0);
    // No notification per change: QScintilla's handler of it copies the inserted text and converts
    // the change's byte position to a character offset by counting from the start of the text, which
    // makes a key press in the middle of 50 MB take a quarter of a second. Changes are found from the
    // document's save point instead (CountEditorChanges).
    Sci(QsciScintillaBase::SCI_SETMODEVENTMASK, 0);
    positions_.Attach(); // asks for the two reports before a change that copy and count nothing
    QObject::connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, &editor_,
                     [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                         FollowChange(position, type, length);
                     });
}

// Scintilla's own changes (typing, deleting, undo and redo), before they happen; the widget's own
// come through ReplaceBytes with the reports off.
void ExactDocument::FollowChange(int position, int type, int length) {
    const auto origin = (type & QsciScintillaBase::SC_PERFORMED_UNDO) != 0   ? DisplayBreaks::Origin::kUndo
                        : (type & QsciScintillaBase::SC_PERFORMED_REDO) != 0 ? DisplayBreaks::Origin::kRedo
                                                                             : DisplayBreaks::Origin::kUser;
    const bool collected = Sci(QsciScintillaBase::SCI_GETUNDOCOLLECTION) != 0;
    if ((type & QsciScintillaBase::SC_MOD_BEFOREINSERT) != 0) {
        breaks_.Inserting(position, length, origin, collected);
        rows_.MovePending(position, 0, length);
    } else if ((type & QsciScintillaBase::SC_MOD_BEFOREDELETE) != 0) {
        breaks_.Deleting(position, length, origin, collected);
        rows_.MovePending(position, length, 0);
    }
}

void ExactDocument::EmptyUndo() {
    Sci(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    breaks_.ForgetHistory();
}

bool ExactDocument::CanUndo() const { return Sci(QsciScintillaBase::SCI_CANUNDO) != 0; }

std::int64_t ExactDocument::UnitsAt(std::int64_t pos) const { return text_.UnitsAt(pos); }

std::int64_t ExactDocument::DocPosOfUnits(std::int64_t units, bool roundUp) const {
    return text_.DocPosOfUnits(units, roundUp);
}

const char* ExactDocument::RangePointer(std::int64_t from, std::int64_t size) const {
    return text_.RangePointer(from, size);
}

QByteArray ExactDocument::TextBytes(std::int64_t from, std::int64_t to) const {
    return text_.TextBytes(from, to);
}

QString ExactDocument::Text() const { return text_.Text(); }

std::int64_t ExactDocument::TextLength() const {
    if (Sci(QsciScintillaBase::SCI_GETLENGTH) == 0)
        return 0;
    if (lengthAt_ != changes_ || Sci(QsciScintillaBase::SCI_GETMODIFY) != 0) {
        length_ = text_.Length();
        lengthAt_ = changes_;
    }
    return length_;
}

std::int64_t ExactDocument::LineCount() const { return text_.LineCount(); }

void ExactDocument::CountChange() {
    ++changes_;
    positions_.Invalidate();
}

// The widget keeps Scintilla's save point at the last counted state: any change Scintilla makes
// (typing, deleting, undo, redo) leaves it, which costs nothing to ask.
void ExactDocument::CountEditorChanges() {
    if (Sci(QsciScintillaBase::SCI_GETMODIFY) != 0) {
        Sci(QsciScintillaBase::SCI_SETSAVEPOINT);
        CountChange();
    }
}

// Replaces bytes [from, to) with `utf8` by target replacement, which takes a length (and so passes
// NUL). Scintilla's per-change notification is off meanwhile: it would copy the inserted text once
// more for its signal, and the change is counted here instead.
void ExactDocument::ReplaceBytes(std::int64_t from, std::int64_t to, const QByteArray& utf8,
                                 const std::vector<std::int64_t>& breaks) {
    WriteBytes(from, to, utf8.size(), breaks, [&] {
        Sci(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(from),
            static_cast<std::intptr_t>(to));
        Sci(QsciScintillaBase::SCI_REPLACETARGET, static_cast<std::uintptr_t>(utf8.size()),
            reinterpret_cast<std::intptr_t>(utf8.constData()));
    });
}

// Bytes [from, to) replaced by `size` bytes through `write`, with the reports off, and the breaks,
// the change count and the positions brought up to date once.
template <typename Write>
void ExactDocument::WriteBytes(std::int64_t from, std::int64_t to, std::int64_t size,
                               const std::vector<std::int64_t>& breaks, const Write& write) {
    const bool wasEditing = editing_;
    const long mask = Sci(QsciScintillaBase::SCI_GETMODEVENTMASK);
    // Put back on every way out, an exception included.
    struct Restore {
        ExactDocument& document;
        bool wasEditing;
        long mask;
        ~Restore() {
            document.Sci(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<std::uintptr_t>(mask));
            document.editing_ = wasEditing;
        }
    } restore{*this, wasEditing, mask};
    editing_ = true;
    Sci(QsciScintillaBase::SCI_SETMODEVENTMASK, 0);
    write();
    const bool collected = Sci(QsciScintillaBase::SCI_GETUNDOCOLLECTION) != 0;
    breaks_.Deleting(from, to - from, DisplayBreaks::Origin::kUser, collected);
    breaks_.Inserting(from, size, DisplayBreaks::Origin::kUser, collected, breaks);
    rows_.MovePending(from, to - from, size);
    ++changes_;
    positions_.Replaced(from, to, size);
}

// A large text goes into the emptied document in steps, the last step first, each at the start:
// Scintilla's gap follows the bytes just inserted, so it ends a few megabytes into the text, and the
// first key at the caret (at the start) or a read of the whole text through a range pointer moves
// no more than those, where a gap at the end would have the whole text moved. Each step moves only
// the step before it out of the way. Where the store keeps no undo step and the bytes are the document's
// alone, the pages of each step go back to the system once Scintilla has copied them: the text's UTF-8 and
// Scintilla's new buffer are never both held whole, and `utf8` is spent then.
void ExactDocument::InsertSpending(QByteArray& utf8, const std::vector<std::int64_t>& breaks) {
    if (utf8.size() <= 2 * StorePlanner::kInsertStep) {
        ReplaceBytes(0, 0, utf8, breaks);
        return;
    }
    const bool spend = utf8.isDetached() && Sci(QsciScintillaBase::SCI_GETUNDOCOLLECTION) == 0;
    // data() would copy bytes that are shared; the pages given back are the document's own.
    char* const spent = spend ? utf8.data() : nullptr;
    const char* const bytes = spend ? spent : utf8.constData();
    const std::int64_t size = utf8.size();
    const std::vector<std::int64_t> ends = StorePlanner::StepEnds(bytes, size);
    WriteBytes(0, 0, size, breaks, [&] {
        // Pages are given back from the first huge page boundary inside a step on: the page that
        // straddles a step's start holds bytes of the step before it, still to be copied.
        const auto base = reinterpret_cast<std::uintptr_t>(bytes);
        char* givenBackFrom = spend ? spent + size : nullptr;
        for (std::size_t k = ends.size(); k-- > 0;) {
            const std::int64_t from = k > 0 ? ends[k - 1] : 0;
            const std::int64_t to = ends[k];
            Sci(QsciScintillaBase::SCI_SETTARGETRANGE, 0, 0);
            Sci(QsciScintillaBase::SCI_REPLACETARGET, static_cast<std::uintptr_t>(to - from),
                reinterpret_cast<std::intptr_t>(bytes + from));
            if (spend) {
                const std::uintptr_t aligned =
                    k > 0 ? (base + static_cast<std::uintptr_t>(from) + StorePlanner::kStepAlign - 1) &
                                ~(StorePlanner::kStepAlign - 1)
                          : base;
                char* const start = spent + (aligned - base);
                if (start < givenBackFrom) {
                    ReleasePages(start, givenBackFrom);
                    givenBackFrom = start;
                }
            }
        }
    });
    if (spend)
        utf8 = QByteArray();
}

// A long text goes in with its display breaks; only the lines where it joins the text around it
// are looked at again afterwards.
bool ExactDocument::ReplaceText(std::int64_t from, std::int64_t to, QStringView text) {
    std::vector<std::int64_t> breaks;
    const QByteArray utf8 = Shown(text.toUtf8(), breaks);
    if (!Holds(from, to, utf8.size()))
        return false;
    Sci(QsciScintillaBase::SCI_BEGINUNDOACTION);
    ReplaceBytes(from, to, utf8, breaks);
    Sci(QsciScintillaBase::SCI_ENDUNDOACTION);
    return true;
}

bool ExactDocument::Holds(std::int64_t from, std::int64_t to, std::int64_t added) const {
    return Sci(QsciScintillaBase::SCI_GETLENGTH) - (to - from) + added <= mostBytes_;
}

// --- the store ----------------------------------------------------------------------------

void ExactDocument::MakeRoom(std::size_t bytes) {
    // Taken from the address space and given back at once: the pages are never touched, so this
    // costs a mapping and no memory, and it fails exactly where Scintilla's allocations would.
    void* room = ::operator new(bytes);
    // Keeps the compiler from dropping the pair of calls.
    asm volatile("" : : "r"(room) : "memory");
    ::operator delete(room);
}

void ExactDocument::Store(QStringView text) {
    // Everything that can fail comes before the first change: a failure leaves the widget as it was.
    PlannedStore plan;
    const std::int64_t oldBytes = Sci(QsciScintillaBase::SCI_GETLENGTH);
    planner_.PlanText(text, oldBytes, TextLength(), plan);
    MakeRoom(plan.peak);
    if (plan.pieces)
        plan.pieces->Start();
    WriteStore(plan);
    EndStore(text.size());
}

// Well-formed UTF-8 is the document's own form: its bytes go in as they are, with display breaks
// where its lines need them.
void ExactDocument::Store(ValidUtf8 text) {
    PlannedStore plan;
    const std::int64_t oldBytes = Sci(QsciScintillaBase::SCI_GETLENGTH);
    const std::int64_t units = text.Units();
    planner_.PlanBytes(std::move(text).TakeBytes(), units, oldBytes, TextLength(), plan);
    MakeRoom(plan.peak);
    WriteStore(plan);
    EndStore(units);
}

void ExactDocument::EndStore(std::int64_t units) {
    breaks_.TakeTouched();
    length_ = units;
    lengthAt_ = changes_;
    // Caret and view to the start without asking Scintilla to lay the caret's line out: on a line
    // of many megabytes that alone would take seconds.
    Sci(QsciScintillaBase::SCI_SETEMPTYSELECTION, 0);
    Sci(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 0);
    Sci(QsciScintillaBase::SCI_SETXOFFSET, 0);
    Sci(QsciScintillaBase::SCI_SETSAVEPOINT);
}

// The replacement itself, as one undo step (or none, beyond the undo limit), read-only or not.
void ExactDocument::WriteStore(PlannedStore& plan) {
    // The stored text comes with its rows planned.
    rows_.ForgetPending();
    const bool readOnly = ReadOnly();
    struct Restore {
        ExactDocument& document;
        bool readOnly;
        bool keepUndo;
        ~Restore() {
            if (!keepUndo) {
                document.Sci(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
                document.EmptyUndo();
            }
            if (readOnly)
                document.Sci(QsciScintillaBase::SCI_SETREADONLY, 1);
        }
    };
    if (readOnly)
        Sci(QsciScintillaBase::SCI_SETREADONLY, 0);
    if (!plan.keepUndo)
        Sci(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
    const Restore restore{*this, readOnly, plan.keepUndo};
    // A store that keeps its undo step, made while nothing was changed since the mark, is taken
    // back by undoing it; any other loses the mark.
    revertMark_ = revertMark_ && plan.keepUndo && !CanUndo();
    // The history never holds more than this one replaced text.
    EmptyUndo();
    Sci(QsciScintillaBase::SCI_BEGINUNDOACTION);
    struct EndUndoAction {
        ExactDocument& document;
        ~EndUndoAction() { document.Sci(QsciScintillaBase::SCI_ENDUNDOACTION); }
    } endUndoAction{*this};
    if (plan.pieces)
        ReplaceWithPieces(plan);
    else if (plan.allocate)
        ReplaceAllocated(plan);
    else
        ReplaceBytes(0, plan.oldBytes, plan.utf8, plan.breaks);
}

// Scintilla frees its buffer when the whole text goes and grows one that has no more room than an
// insertion needs; asked for at once with room to spare, the new buffer's first touch of its pages
// is made while the other cores are still writing the bytes.
void ExactDocument::ReplaceWithPieces(PlannedStore& plan) {
    if (plan.oldBytes > 0)
        ReplaceBytes(0, plan.oldBytes, QByteArray(), {});
    const std::int64_t bytes = plan.pieces->Bytes();
    const bool mayWrap = rows_.LinesMayWrap(plan.pieces->LongestLineUnits());
    // Room for a break in every row of about a hundred bytes, where lines may need them.
    const std::int64_t room = mayWrap ? bytes / 64 : 0;
    Sci(QsciScintillaBase::SCI_ALLOCATE,
        static_cast<std::uintptr_t>(bytes + room + StorePlanner::KeyRoom(bytes)));
    plan.utf8 = plan.pieces->Take();
    if (mayWrap)
        plan.utf8 = Shown(std::move(plan.utf8), plan.breaks);
    InsertSpending(plan.utf8, plan.breaks);
}

// Bytes stored as they are go in the same way, into a buffer asked for at once.
void ExactDocument::ReplaceAllocated(PlannedStore& plan) {
    if (plan.oldBytes > 0)
        ReplaceBytes(0, plan.oldBytes, QByteArray(), {});
    Sci(QsciScintillaBase::SCI_ALLOCATE,
        static_cast<std::uintptr_t>(plan.utf8.size() + StorePlanner::KeyRoom(plan.utf8.size())));
    InsertSpending(plan.utf8, plan.breaks);
}

// --- the revert mark ----------------------------------------------------------------------

void ExactDocument::MarkRevertPoint() {
    // Rows still to plan are planned first: changes of them after the mark would count as changes
    // since it.
    if (rows_.Wraps() && rows_.HasPending())
        PlanPendingRows(std::chrono::steady_clock::time_point::max(), 0);
    // Emptying the history also moves Scintilla's save point here, which would hide a change not yet
    // counted: count it now, and it is reported as usual.
    if (Sci(QsciScintillaBase::SCI_GETMODIFY) != 0)
        CountChange();
    EmptyUndo();
    revertMark_ = true;
}

// Undoing costs what the changes since the mark cost, where a store costs the whole text. Every edit
// the widget makes or lets Scintilla make is collected for undo, so undoing until nothing is left
// reaches the marked text exactly.
bool ExactDocument::UndoToMark() {
    {
        const bool readOnly = ReadOnly();
        if (readOnly)
            Sci(QsciScintillaBase::SCI_SETREADONLY, 0);
        const bool wasEditing = editing_;
        editing_ = true;
        struct Restore {
            ExactDocument& document;
            bool readOnly;
            bool wasEditing;
            ~Restore() {
                document.editing_ = wasEditing;
                if (readOnly)
                    document.Sci(QsciScintillaBase::SCI_SETREADONLY, 1);
            }
        } restore{*this, readOnly, wasEditing};
        // Scintilla refuses an undo only while it reports a change, which it does not do here; the
        // bound keeps a refusal from turning into a loop.
        for (int steps = 0; CanUndo(); ++steps) {
            if (steps == kMaxRevertSteps) {
                revertMark_ = false;
                break;
            }
            Sci(QsciScintillaBase::SCI_UNDO);
        }
        if (revertMark_)
            EmptyUndo();
    }
    CountChange();
    Sci(QsciScintillaBase::SCI_SETSAVEPOINT);
    return revertMark_;
}

// --- display lines ------------------------------------------------------------------------

int ExactDocument::ByteAt(long pos) const {
    // Scintilla gives the byte as a signed char.
    return pos < 0 || pos >= Sci(QsciScintillaBase::SCI_GETLENGTH)
               ? -1
               : static_cast<int>(static_cast<unsigned char>(
                     Sci(QsciScintillaBase::SCI_GETCHARAT, static_cast<std::uintptr_t>(pos))));
}

bool ExactDocument::Misplaced(long pos) const {
    const int before = ByteAt(pos - 1);
    const int after = ByteAt(pos + 1);
    return before < 0 || before == '\r' || before == '\n' || after < 0 || after == '\r' || after == '\n';
}

// Changes touch a few display lines: each of them longer than a display line may be is cut, and a
// break that lost its place (next to a line end, where Scintilla would join it to a CR or show an
// empty row) goes. Worked from the last line touched back, so that the lines before keep their
// numbers; each cut or join is a change of one byte, and all of them one undo step. Scintilla's own
// edits (keys) touch a few bytes; the widget's own insertions come with their breaks planned.
void ExactDocument::KeepDisplayLinesShort() {
    const DisplayBreaks::Touched touched = breaks_.TakeTouched();
    if (touched.from > touched.to)
        return;
    long first = Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(touched.from));
    const long last = Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(touched.to));
    if (first > 0 &&
        breaks_.IsBreak(Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(first)) -
                        1)) {
        --first;
    }
    bool began = false;
    const bool readOnly = ReadOnly();
    if (readOnly)
        Sci(QsciScintillaBase::SCI_SETREADONLY, 0);
    for (long line = last; line >= first; --line) {
        // A long insertion came with its own breaks (ReplaceBytes callers plan them): only the lines
        // where it meets the text around it can need a change.
        if (line < last - 1 && line > first + 1) {
            line = first + 2;
            continue;
        }
        DropMisplacedBreaks(line, began);
        if (!rows_.Wraps())
            CutLongLine(line, began);
    }
    if (rows_.Wraps()) {
        // The rows' breaks move as whole ranges of bytes, which would take the caret along.
        const Place anchor = PlaceOf(Sci(QsciScintillaBase::SCI_GETANCHOR));
        const Place caret = PlaceOf(Sci(QsciScintillaBase::SCI_GETCURRENTPOS));
        // Joined breaks took lines away: the last line touched is found again.
        const long lastNow = Sci(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                 static_cast<std::uintptr_t>(std::min<std::int64_t>(
                                     touched.to, Sci(QsciScintillaBase::SCI_GETLENGTH))));
        if (lastNow - first <= 2 * kTouchedRows) {
            rows_.ReplanTouched(first, lastNow, began);
        } else {
            rows_.ReplanTouched(lastNow - 1, lastNow, began);
            rows_.ReplanTouched(first, first + 1, began);
        }
        if (began) {
            Sci(QsciScintillaBase::SCI_SETANCHOR, static_cast<std::uintptr_t>(PosOf(anchor)));
            Sci(QsciScintillaBase::SCI_SETCURRENTPOS, static_cast<std::uintptr_t>(PosOf(caret)));
        }
    }
    if (began)
        Sci(QsciScintillaBase::SCI_ENDUNDOACTION);
    if (readOnly)
        Sci(QsciScintillaBase::SCI_SETREADONLY, 1);
    breaks_.TakeTouched();
}

// Scintilla takes a CR and a break after it for one line end, which then starts at the CR.
void ExactDocument::DropMisplacedBreaks(long line, bool& began) {
    const long end = Sci(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
    for (const long at : {end + 1, end}) {
        if (breaks_.IsBreak(at) && Misplaced(at))
            MendBytes(at, at + 1, QByteArray(), {}, began);
    }
}

void ExactDocument::CutLongLine(long line, bool& began) {
    const long start = Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
    const long end = Sci(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
    if (end - start <= DisplayBreaks::kLongestLine)
        return;
    const auto* bytes = reinterpret_cast<const char*>(
        Sci(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(start), end - start));
    const std::vector<std::int64_t> cuts = DisplayBreaks::Plan(bytes, end - start);
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it)
        MendBytes(start + *it, start + *it, QByteArrayLiteral("\n"), {0}, began);
}

namespace {

// A zoom plans a text of at most this many bytes whole at once.
constexpr std::int64_t kZoomAtOnceBytes = std::int64_t(256) << 10;

} // namespace

// --- rows -----------------------------------------------------------------------------------

ExactDocument::Place ExactDocument::PlaceOf(std::int64_t pos) const {
    return Place{breaks_.TextPosOf(pos), pos > 0 && breaks_.IsBreak(pos - 1)};
}

std::int64_t ExactDocument::PosOf(Place place) const {
    const std::int64_t pos = breaks_.DocPosOf(place.text);
    return place.rowStart && breaks_.IsBreak(pos) ? pos + 1 : pos;
}

bool ExactDocument::RowsPending() const {
    return rows_.Wraps() && rows_.HasPending() && Sci(QsciScintillaBase::SCI_CANREDO) == 0;
}

void ExactDocument::ReplanSome(std::chrono::steady_clock::time_point deadline) {
    if (RowsPending())
        PlanPendingRows(deadline, 0);
}

// The caret, the anchor and the top row in view are kept at their place in the text, a place at a
// row's start after the break there; the view stays where it was.
void ExactDocument::PlanPendingRows(std::chrono::steady_clock::time_point deadline, std::int64_t through) {
    const bool readOnly = ReadOnly();
    if (readOnly)
        Sci(QsciScintillaBase::SCI_SETREADONLY, 0);
    const bool modified = Sci(QsciScintillaBase::SCI_GETMODIFY) != 0;
    const auto placeOf = [this](std::int64_t pos) { return PlaceOf(pos); };
    const auto posOf = [this](Place place) { return PosOf(place); };
    const Place anchor = placeOf(Sci(QsciScintillaBase::SCI_GETANCHOR));
    const Place caret = placeOf(Sci(QsciScintillaBase::SCI_GETCURRENTPOS));
    const Place top =
        placeOf(Sci(QsciScintillaBase::SCI_POSITIONFROMLINE,
                    static_cast<std::uintptr_t>(Sci(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE))));
    const std::uint64_t changes = changes_;
    // With no history to keep in step, the moved breaks need no undo records (a zoom right after a
    // store or a revert keeps no copy of the text).
    const bool collected = Sci(QsciScintillaBase::SCI_GETUNDOCOLLECTION) != 0;
    const bool history = CanUndo() || Sci(QsciScintillaBase::SCI_CANREDO) != 0;
    if (collected && !history)
        Sci(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
    bool began = false;
    rows_.PlanPending(deadline, through, began);
    if (began)
        Sci(QsciScintillaBase::SCI_ENDUNDOACTION);
    if (collected && !history)
        Sci(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
    breaks_.TakeTouched();
    changes_ = changes;
    if (!modified)
        Sci(QsciScintillaBase::SCI_SETSAVEPOINT);
    Sci(QsciScintillaBase::SCI_SETANCHOR, static_cast<std::uintptr_t>(posOf(anchor)));
    Sci(QsciScintillaBase::SCI_SETCURRENTPOS, static_cast<std::uintptr_t>(posOf(caret)));
    Sci(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE,
        static_cast<std::uintptr_t>(
            Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(posOf(top)))));
    if (readOnly)
        Sci(QsciScintillaBase::SCI_SETREADONLY, 1);
}

// Every row from the top one in view to the text's end, then every row before it (on past it until
// the plan meets the rows planned already): the rows on screen at once, all of a small text.
void ExactDocument::ReplanEveryRow() {
    if (!rows_.Wraps())
        return;
    const std::int64_t length = Sci(QsciScintillaBase::SCI_GETLENGTH);
    const std::int64_t through = rows_.PendEveryRow();
    PlanPendingRows(length <= kZoomAtOnceBytes ? std::chrono::steady_clock::time_point::max()
                                               : std::chrono::steady_clock::now(),
                    through);
}

void ExactDocument::WrapRows(RowPlanner* planner, double width) { rows_.Wrap(planner, width); }

std::vector<std::int64_t> ExactDocument::PlanBreaks(const char* bytes, std::int64_t size) const {
    return rows_.PlanBreaks(bytes, size);
}

QByteArray ExactDocument::Shown(QByteArray utf8, std::vector<std::int64_t>& breaks) const {
    return rows_.Shown(std::move(utf8), breaks);
}

// One change of KeepDisplayLinesShort; the first opens their undo step.
void ExactDocument::MendBytes(long from, long to, const QByteArray& bytes,
                              const std::vector<std::int64_t>& breaks, bool& began) {
    if (!began) {
        Sci(QsciScintillaBase::SCI_BEGINUNDOACTION);
        began = true;
    }
    ReplaceBytes(from, to, bytes, breaks);
}

} // namespace trindle::platform
