// The exact text widget's document: the text in and out, positions, the store as one undo step and
// the display lines kept short.
#include "pane/exact_document.h"

#include "pane/page_release.h"
#include "pane/row_planner.h"

#include "encoding/utf8_decode.h"
#include "encoding/utf8_in_pieces.h"
#include "encoding/utf8_of.h"
#include "encoding/utf8_units.h"
#include "encoding/valid_utf8.h"
#include "engine/utf8_bytes.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace trindle::platform {

ExactDocument::ExactDocument(QsciScintillaBase& editor, std::int64_t mostBytes)
    : editor_(editor), mostBytes_(mostBytes), positions_(editor) {}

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
        MovePending(position, 0, length);
    } else if ((type & QsciScintillaBase::SC_MOD_BEFOREDELETE) != 0) {
        breaks_.Deleting(position, length, origin, collected);
        MovePending(position, length, 0);
    }
}

void ExactDocument::EmptyUndo() {
    Sci(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    breaks_.ForgetHistory();
}

bool ExactDocument::CanUndo() const { return Sci(QsciScintillaBase::SCI_CANUNDO) != 0; }

std::int64_t ExactDocument::UnitsAt(std::int64_t pos) const {
    return positions_.UnitsOf(pos) - breaks_.Before(pos);
}

// The document position whose units less the breaks before it make `units`: found from below, each
// round adding the breaks passed so far (a few rounds, as the breaks lie kilobytes apart).
std::int64_t ExactDocument::DocPosOfUnits(std::int64_t units, bool roundUp) const {
    std::int64_t pos = positions_.BytesOf(units, roundUp);
    if (breaks_.Empty() || units <= 0) {
        return pos;
    }
    for (;;) {
        const std::int64_t next = positions_.BytesOf(units + breaks_.Before(pos), roundUp);
        if (next == pos) {
            return pos;
        }
        pos = next;
    }
}

// The range pointer closes Scintilla's gap only where the range straddles it, moving the bytes
// before the gap, and needs no room: a pointer to the whole text (SCI_GETCHARACTERPOINTER) moves the
// gap to the end and grows the buffer when no more than a byte is left in it.
const char* ExactDocument::RangePointer(std::int64_t from, std::int64_t size) const {
    return reinterpret_cast<const char*>(Sci(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                             static_cast<std::uintptr_t>(from),
                                             static_cast<std::intptr_t>(size)));
}

void ExactDocument::CopyWithoutBreaks(std::int64_t from, std::int64_t to, char* out) const {
    DisplayBreaks::CopyWithout(RangePointer(from, to - from), from, to, breaks_.Positions(), out);
}

QByteArray ExactDocument::TextBytes(std::int64_t from, std::int64_t to) const {
    const std::int64_t breaks = breaks_.Within(from, to);
    if (breaks == 0) {
        return QByteArray::fromRawData(
            reinterpret_cast<const char*>(Sci(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                              static_cast<std::uintptr_t>(from),
                                              static_cast<std::intptr_t>(to - from))),
            to - from);
    }
    QByteArray out(to - from - breaks, Qt::Uninitialized);
    CopyWithoutBreaks(from, to, out.data());
    return out;
}

QString ExactDocument::Text() const {
    const long length = Sci(QsciScintillaBase::SCI_GETLENGTH);
    if (length == 0) {
        return {};
    }
    if (breaks_.Empty()) {
        return DecodeUtf8(QByteArrayView(RangePointer(0, length), length));
    }
    // The text without its breaks goes through a block of its own, which for a large text is a
    // mapping in huge pages (huge_page_blocks.h), where a byte array would take its pages one by one.
    const std::int64_t size = length - breaks_.Count();
    const std::unique_ptr<char[]> text(new char[static_cast<std::size_t>(size)]);
    CopyWithoutBreaks(0, length, text.get());
    return DecodeUtf8(QByteArrayView(text.get(), size));
}

std::int64_t ExactDocument::TextLength() const {
    if (Sci(QsciScintillaBase::SCI_GETLENGTH) == 0) {
        return 0;
    }
    if (lengthAt_ != changes_ || Sci(QsciScintillaBase::SCI_GETMODIFY) != 0) {
        length_ = positions_.Length() - breaks_.Count();
        lengthAt_ = changes_;
    }
    return length_;
}

// Scintilla ends a line at CR LF, at a lone CR and at a lone LF, and at each display break, which
// ends no line of the text.
std::int64_t ExactDocument::LineCount() const {
    return Sci(QsciScintillaBase::SCI_GETLINECOUNT) - breaks_.Count();
}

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
    MovePending(from, to - from, size);
    ++changes_;
    positions_.Replaced(from, to, size);
}

namespace {

// The room left in a stored text's buffer beyond its bytes. Scintilla grows its buffer, copying all
// of it, whenever the room left is no more than an insertion (or the terminating byte a pointer to
// the whole text asks for): with a few megabytes to spare, the first keys and pastes after a large
// store find room where they go.
std::int64_t KeyRoom(std::int64_t bytes) {
    constexpr std::int64_t kMostRoom = std::int64_t(4) << 20;
    return std::min(bytes / 16, kMostRoom) + 64;
}

// A large text goes into the emptied document in steps of about this many bytes.
constexpr std::int64_t kInsertStep = std::int64_t(16) << 20;
// Steps end just past a huge page's boundary, so that giving a step's pages back splits none.
constexpr std::uintptr_t kStepAlign = std::uintptr_t(2) << 20;

// Where the step from `at` ends: at the first character start past the huge page boundary about a
// step on, never between a CR and its LF; at the text's end for the last step.
std::int64_t StepEnd(const char* bytes, std::int64_t size, std::int64_t at, std::int64_t step) {
    if (size - at <= step + static_cast<std::int64_t>(kStepAlign)) {
        return size;
    }
    const auto base = reinterpret_cast<std::uintptr_t>(bytes);
    const std::uintptr_t boundary =
        (base + static_cast<std::uintptr_t>(at + step) + kStepAlign - 1) & ~(kStepAlign - 1);
    auto end = static_cast<std::int64_t>(boundary - base);
    while (end < size &&
           (engine::utf8::IsContinuation(bytes[end]) || (bytes[end] == '\n' && bytes[end - 1] == '\r'))) {
        ++end;
    }
    return end;
}

// Where the steps of a text of `size` bytes end, in order; the last is the text's end. The first
// step is a huge page or two: the gap is left at its end.
std::vector<std::int64_t> StepEnds(const char* bytes, std::int64_t size) {
    std::vector<std::int64_t> ends;
    for (std::int64_t at = 0; at < size; at = ends.back()) {
        ends.push_back(StepEnd(bytes, size, at, ends.empty() ? 1 : kInsertStep));
    }
    return ends;
}

} // namespace

// A large text goes into the emptied document in steps, the last step first, each at the start:
// Scintilla's gap follows the bytes just inserted, so it ends a few megabytes into the text, and the
// first key at the caret (at the start) or a read of the whole text through a range pointer moves
// no more than those, where a gap at the end would have the whole text moved. Each step moves only
// the step before it out of the way. Where the store keeps no undo step and the bytes are the document's
// alone, the pages of each step go back to the system once Scintilla has copied them: the text's UTF-8 and
// Scintilla's new buffer are never both held whole, and `utf8` is spent then.
void ExactDocument::InsertSpending(QByteArray& utf8, const std::vector<std::int64_t>& breaks) {
    if (utf8.size() <= 2 * kInsertStep) {
        ReplaceBytes(0, 0, utf8, breaks);
        return;
    }
    const bool spend = utf8.isDetached() && Sci(QsciScintillaBase::SCI_GETUNDOCOLLECTION) == 0;
    // data() would copy bytes that are shared; the pages given back are the document's own.
    char* const spent = spend ? utf8.data() : nullptr;
    const char* const bytes = spend ? spent : utf8.constData();
    const std::int64_t size = utf8.size();
    const std::vector<std::int64_t> ends = StepEnds(bytes, size);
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
                    k > 0 ? (base + static_cast<std::uintptr_t>(from) + kStepAlign - 1) & ~(kStepAlign - 1)
                          : base;
                char* const start = spent + (aligned - base);
                if (start < givenBackFrom) {
                    ReleasePages(start, givenBackFrom);
                    givenBackFrom = start;
                }
            }
        }
    });
    if (spend) {
        utf8 = QByteArray();
    }
}

// A long text goes in with its display breaks; only the lines where it joins the text around it
// are looked at again afterwards.
bool ExactDocument::ReplaceText(std::int64_t from, std::int64_t to, QStringView text) {
    std::vector<std::int64_t> breaks;
    const QByteArray utf8 = Shown(text.toUtf8(), breaks);
    if (!Holds(from, to, utf8.size())) {
        return false;
    }
    Sci(QsciScintillaBase::SCI_BEGINUNDOACTION);
    ReplaceBytes(from, to, utf8, breaks);
    Sci(QsciScintillaBase::SCI_ENDUNDOACTION);
    return true;
}

bool ExactDocument::Holds(std::int64_t from, std::int64_t to, std::int64_t added) const {
    return Sci(QsciScintillaBase::SCI_GETLENGTH) - (to - from) + added <= mostBytes_;
}

// --- the store ----------------------------------------------------------------------------

namespace {

// What replacing the whole text with one of `size` UTF-8 bytes may take from the heap at its peak, beyond
// what the widget holds now. Scintilla does not survive running out of memory: an allocation that fails in
// the middle of a change leaves its buffer or line index half changed and the document refusing
// every later change, and some of its allocations sit where an exception ends the process. So the
// store asks for all of it first. Counted from Scintilla's own work: the new text's buffer (the old
// one is freed, which is not counted here); with undo, a copy of the old and of the new text; the
// line start index and the UTF-16 line index, 4 bytes a line each, grown by a sixth at a time (old
// and new array alive while one grows: 16 bytes a line at the most); and, for a text with line
// breaks, the copy of its longest line that the UTF-16 index is counted from, which grows by
// doubling.
// `lines` and `longest` (the bytes of the longest line, its line end included, or a bound on them)
// are the new text's.
std::size_t PeakBytesOfStore(std::int64_t size, std::int64_t lines, std::int64_t longest,
                             std::int64_t oldBytes, bool keepUndo) {
    const std::int64_t longestLine = lines > 1 ? longest : 0;
    std::int64_t peak =
        size + KeyRoom(size) + (keepUndo ? oldBytes + size : 0) + 16 * lines + 3 * longestLine;
    // Bookkeeping of its own (undo actions, caches, growth steps).
    peak += peak / 32 + (1 << 20);
    return static_cast<std::size_t>(peak);
}

} // namespace

// What a store writes and what it may cost, found before anything changes.
struct ExactDocument::PlannedStore {
    std::int64_t oldBytes = 0;
    bool keepUndo = false;
    // A large text written on other cores while Scintilla makes room for it; else `utf8` and its
    // display breaks.
    std::optional<Utf8InPieces> pieces;
    QByteArray utf8;
    std::vector<std::int64_t> breaks;
    // `utf8` goes into a buffer of its size, asked for before it is inserted.
    bool allocate = false;
    std::size_t peak = 0;
};

void ExactDocument::MakeRoom(std::size_t bytes) {
    // Taken from the address space and given back at once: the pages are never touched, so this
    // costs a mapping and no memory, and it fails exactly where Scintilla's allocations would.
    void* room = ::operator new(bytes);
    // Keeps the compiler from dropping the pair of calls.
    asm volatile("" : : "r"(room) : "memory");
    ::operator delete(room);
}

void ExactDocument::CheckFits(std::int64_t bytes) const {
    if (bytes > mostBytes_) {
        throw TooLong();
    }
}

void ExactDocument::Store(QStringView text) {
    // Everything that can fail comes before the first change: a failure leaves the widget as it was.
    PlannedStore plan;
    PlanStore(text, plan);
    MakeRoom(plan.peak);
    if (plan.pieces) {
        plan.pieces->Start();
    }
    WriteStore(plan);
    EndStore(text.size());
}

// Well-formed UTF-8 is the document's own form: its bytes go in as they are, with display breaks
// where its lines need them.
void ExactDocument::Store(ValidUtf8 text) {
    PlannedStore plan;
    plan.oldBytes = Sci(QsciScintillaBase::SCI_GETLENGTH);
    const std::int64_t units = text.Units();
    plan.keepUndo = TextLength() <= kUndoLimitUnits && units <= kUndoLimitUnits;
    CheckFits(text.Bytes().size());
    plan.utf8 = std::move(text).TakeBytes();
    plan.allocate = true;
    MeasureForStore(plan);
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

// A large text whose lines are all short enough to need no display break (a line of n units is at
// most 3n bytes) is measured from its units, and its bytes are written on other cores while
// Scintilla makes room for them; any other is converted first and measured from its bytes.
void ExactDocument::PlanStore(QStringView text, PlannedStore& plan) const {
    plan.oldBytes = Sci(QsciScintillaBase::SCI_GETLENGTH);
    plan.keepUndo = TextLength() <= kUndoLimitUnits && text.size() <= kUndoLimitUnits;
    if (text.size() >= kUtf8InPiecesFrom) {
        plan.pieces.emplace(text, true);
    }
    const auto& pieces = plan.pieces;
    if (pieces) {
        CheckFits(pieces->Bytes());
    }
    // Rows planned after the old text is gone may add a break to every character at the most: where
    // that might not fit, the breaks are planned and counted first.
    if (pieces && pieces->Exact() && 3 * pieces->LongestLineUnits() <= DisplayBreaks::kLongestLine &&
        (!LinesMayWrap(pieces->LongestLineUnits()) || 2 * pieces->Bytes() <= mostBytes_)) {
        plan.peak = PeakBytesOfStore(pieces->Bytes(), pieces->Lines(), 3 * pieces->LongestLineUnits(),
                                     plan.oldBytes, plan.keepUndo);
        // Rows are planned once the bytes are written; where a line may be wider than a row, room for
        // the text grown by its breaks (taken as one in eight bytes), each a byte and a line (17 bytes
        // at the peak), and for the grown buffer beside the old one should the allocator move it.
        if (LinesMayWrap(pieces->LongestLineUnits())) {
            plan.peak += static_cast<std::size_t>(pieces->Bytes() +
                                                  17 * (plan.keepUndo ? 2 : 1) * pieces->Bytes() / 8);
        }
    } else {
        ConvertForStore(text, plan);
    }
}

void ExactDocument::ConvertForStore(QStringView text, PlannedStore& plan) const {
    // Converted here from what was measured before, rather than measured once more.
    plan.utf8 = plan.pieces ? plan.pieces->Take() : Utf8Of(text);
    plan.pieces.reset();
    MeasureForStore(plan);
}

// The peak of storing `plan.utf8`, and its display breaks where its lines are too long to show.
// With rows, the planner counts the lines in the pass that plans them.
void ExactDocument::MeasureForStore(PlannedStore& plan) const {
    LineEnds ends;
    if (rows_ != nullptr) {
        plan.breaks = rows_->Plan(plan.utf8.constData(), plan.utf8.size(), rowWidth_,
                                  DisplayBreaks::kLongestLine, &ends);
    } else {
        ends = LineEndsIn(plan.utf8.constData(), plan.utf8.size());
        if (ends.longest > DisplayBreaks::kLongestLine) {
            plan.breaks = PlanBreaks(plan.utf8.constData(), plan.utf8.size());
        }
    }
    plan.peak = PeakBytesOfStore(plan.utf8.size(), ends.lines, ends.longest, plan.oldBytes, plan.keepUndo);
    // Lines longer than a display line go in with display breaks: a byte each, and a line more
    // for Scintilla's line index (16 bytes at its peak).
    if (!plan.breaks.empty()) {
        plan.utf8 = DisplayBreaks::WithBreaks(std::move(plan.utf8), plan.breaks);
        plan.peak += 17 * (plan.keepUndo ? 2 : 1) * plan.breaks.size();
    }
    CheckFits(plan.utf8.size());
}

// The replacement itself, as one undo step (or none, beyond the undo limit), read-only or not.
void ExactDocument::WriteStore(PlannedStore& plan) {
    // The stored text comes with its rows planned.
    pending_.clear();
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
            if (readOnly) {
                document.Sci(QsciScintillaBase::SCI_SETREADONLY, 1);
            }
        }
    };
    if (readOnly) {
        Sci(QsciScintillaBase::SCI_SETREADONLY, 0);
    }
    if (!plan.keepUndo) {
        Sci(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
    }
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
    if (plan.pieces) {
        ReplaceWithPieces(plan);
    } else if (plan.allocate) {
        ReplaceAllocated(plan);
    } else {
        ReplaceBytes(0, plan.oldBytes, plan.utf8, plan.breaks);
    }
}

// Scintilla frees its buffer when the whole text goes and grows one that has no more room than an
// insertion needs; asked for at once with room to spare, the new buffer's first touch of its pages
// is made while the other cores are still writing the bytes.
void ExactDocument::ReplaceWithPieces(PlannedStore& plan) {
    if (plan.oldBytes > 0) {
        ReplaceBytes(0, plan.oldBytes, QByteArray(), {});
    }
    const std::int64_t bytes = plan.pieces->Bytes();
    const bool mayWrap = LinesMayWrap(plan.pieces->LongestLineUnits());
    // Room for a break in every row of about a hundred bytes, where lines may need them.
    const std::int64_t room = mayWrap ? bytes / 64 : 0;
    Sci(QsciScintillaBase::SCI_ALLOCATE, static_cast<std::uintptr_t>(bytes + room + KeyRoom(bytes)));
    plan.utf8 = plan.pieces->Take();
    if (mayWrap) {
        plan.utf8 = Shown(std::move(plan.utf8), plan.breaks);
    }
    InsertSpending(plan.utf8, plan.breaks);
}

bool ExactDocument::LinesMayWrap(std::int64_t longestLineUnits) const {
    // A unit is taken as at most as wide as a tab stop or two full-width characters.
    if (rows_ == nullptr) {
        return false;
    }
    const double widest = std::max(rows_->TabWidth(), 2 * rows_->WidthOf(U'\u3000'));
    return widest * double(longestLineUnits) > rowWidth_;
}

// Bytes stored as they are go in the same way, into a buffer asked for at once.
void ExactDocument::ReplaceAllocated(PlannedStore& plan) {
    if (plan.oldBytes > 0) {
        ReplaceBytes(0, plan.oldBytes, QByteArray(), {});
    }
    Sci(QsciScintillaBase::SCI_ALLOCATE,
        static_cast<std::uintptr_t>(plan.utf8.size() + KeyRoom(plan.utf8.size())));
    InsertSpending(plan.utf8, plan.breaks);
}

// --- the revert mark ----------------------------------------------------------------------

void ExactDocument::MarkRevertPoint() {
    // Rows still to plan are planned first: changes of them after the mark would count as changes
    // since it.
    if (rows_ != nullptr && !pending_.empty()) {
        PlanPendingRows(std::chrono::steady_clock::time_point::max(), 0);
    }
    // Emptying the history also moves Scintilla's save point here, which would hide a change not yet
    // counted: count it now, and it is reported as usual.
    if (Sci(QsciScintillaBase::SCI_GETMODIFY) != 0) {
        CountChange();
    }
    EmptyUndo();
    revertMark_ = true;
}

// Undoing costs what the changes since the mark cost, where a store costs the whole text. Every edit
// the widget makes or lets Scintilla make is collected for undo, so undoing until nothing is left
// reaches the marked text exactly.
bool ExactDocument::UndoToMark() {
    {
        const bool readOnly = ReadOnly();
        if (readOnly) {
            Sci(QsciScintillaBase::SCI_SETREADONLY, 0);
        }
        const bool wasEditing = editing_;
        editing_ = true;
        struct Restore {
            ExactDocument& document;
            bool readOnly;
            bool wasEditing;
            ~Restore() {
                document.editing_ = wasEditing;
                if (readOnly) {
                    document.Sci(QsciScintillaBase::SCI_SETREADONLY, 1);
                }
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
        if (revertMark_) {
            EmptyUndo();
        }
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
    if (touched.from > touched.to) {
        return;
    }
    long first = Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(touched.from));
    const long last = Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(touched.to));
    if (first > 0 &&
        breaks_.IsBreak(Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(first)) -
                        1)) {
        --first;
    }
    bool began = false;
    const bool readOnly = ReadOnly();
    if (readOnly) {
        Sci(QsciScintillaBase::SCI_SETREADONLY, 0);
    }
    for (long line = last; line >= first; --line) {
        // A long insertion came with its own breaks (ReplaceBytes callers plan them): only the lines
        // where it meets the text around it can need a change.
        if (line < last - 1 && line > first + 1) {
            line = first + 2;
            continue;
        }
        DropMisplacedBreaks(line, began);
        if (rows_ == nullptr) {
            CutLongLine(line, began);
        }
    }
    if (rows_ != nullptr) {
        // The rows' breaks move as whole ranges of bytes, which would take the caret along.
        const Place anchor = PlaceOf(Sci(QsciScintillaBase::SCI_GETANCHOR));
        const Place caret = PlaceOf(Sci(QsciScintillaBase::SCI_GETCURRENTPOS));
        // Joined breaks took lines away: the last line touched is found again.
        const long lastNow = Sci(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                 static_cast<std::uintptr_t>(std::min<std::int64_t>(
                                     touched.to, Sci(QsciScintillaBase::SCI_GETLENGTH))));
        if (lastNow - first <= 2 * kTouchedRows) {
            ReplanRows(first, lastNow, began);
        } else {
            ReplanRows(lastNow - 1, lastNow, began);
            ReplanRows(first, first + 1, began);
        }
        if (began) {
            Sci(QsciScintillaBase::SCI_SETANCHOR, static_cast<std::uintptr_t>(PosOf(anchor)));
            Sci(QsciScintillaBase::SCI_SETCURRENTPOS, static_cast<std::uintptr_t>(PosOf(caret)));
        }
    }
    if (began) {
        Sci(QsciScintillaBase::SCI_ENDUNDOACTION);
    }
    if (readOnly) {
        Sci(QsciScintillaBase::SCI_SETREADONLY, 1);
    }
    breaks_.TakeTouched();
}

// Scintilla takes a CR and a break after it for one line end, which then starts at the CR.
void ExactDocument::DropMisplacedBreaks(long line, bool& began) {
    const long end = Sci(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
    for (const long at : {end + 1, end}) {
        if (breaks_.IsBreak(at) && Misplaced(at)) {
            MendBytes(at, at + 1, QByteArray(), {}, began);
        }
    }
}

void ExactDocument::CutLongLine(long line, bool& began) {
    const long start = Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
    const long end = Sci(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
    if (end - start <= DisplayBreaks::kLongestLine) {
        return;
    }
    const auto* bytes = reinterpret_cast<const char*>(
        Sci(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(start), end - start));
    const std::vector<std::int64_t> cuts = DisplayBreaks::Plan(bytes, end - start);
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        MendBytes(start + *it, start + *it, QByteArrayLiteral("\n"), {0}, began);
    }
}

namespace {

// After an edit the rows on screen are planned at once in a window of at least this many bytes
// (the whole paragraph where it is no longer); the rest waits for idle time.
constexpr std::int64_t kEditWindowBytes = std::int64_t(16) << 10;
// Idle time plans windows of about this many bytes, each a fraction of a millisecond.
constexpr std::int64_t kIdleWindowBytes = std::int64_t(32) << 10;
// A zoom plans a text of at most this many bytes whole at once.
constexpr std::int64_t kZoomAtOnceBytes = std::int64_t(256) << 10;

} // namespace

void ExactDocument::ReplanRows(long first, long last, bool& began) {
    const auto lineEnd = [this](long line) {
        return static_cast<std::int64_t>(
            Sci(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line)));
    };
    // The rows from the touched ones down to the last on screen (where the paragraph goes on that
    // far), up to a bound.
    const long bottom =
        Sci(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE) + Sci(QsciScintillaBase::SCI_LINESONSCREEN);
    const long through = std::min(std::max(last, bottom), last + kReplannedRows);
    const long lines = Sci(QsciScintillaBase::SCI_GETLINECOUNT);
    // The plan may meet the rows as they stand from the end of the last touched row on.
    const std::optional<PendingRows> rest = ReplanWindow(
        {Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(first)), lineEnd(last)},
        lineEnd(std::min(through, lines - 1)), kEditWindowBytes, began);
    if (rest) {
        pending_.push_back(*rest);
    }
}

std::optional<ExactDocument::PendingRows> ExactDocument::ReplanWindow(PendingRows rows, std::int64_t through,
                                                                      std::int64_t bytes, bool& began) {
    const auto lineStart = [this](long line) {
        return static_cast<std::int64_t>(
            Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line)));
    };
    const auto lineEnd = [this](long line) {
        return static_cast<std::int64_t>(
            Sci(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line)));
    };
    const long lines = Sci(QsciScintillaBase::SCI_GETLINECOUNT);
    const auto joined = [&](long line) { return line + 1 < lines && breaks_.IsBreak(lineEnd(line)); };
    const std::int64_t length = Sci(QsciScintillaBase::SCI_GETLENGTH);
    // The row before may take what the first row lost.
    long first = Sci(QsciScintillaBase::SCI_LINEFROMPOSITION,
                     static_cast<std::uintptr_t>(std::clamp<std::int64_t>(rows.from, 0, length)));
    if (first > 0 && breaks_.IsBreak(lineStart(first) - 1)) {
        --first;
    }
    const std::int64_t start = lineStart(first);
    // The window: rows through `through`, and on for `bytes` where the line goes on (or `rows` go on
    // to other lines), and two rows more where the line goes on.
    long last = first;
    while (last + 1 < lines && (lineEnd(last) < through || ((joined(last) || lineEnd(last) < rows.until) &&
                                                            lineEnd(last) - start < bytes))) {
        ++last;
    }
    for (int more = 0; more < 2 && joined(last); ++more) {
        ++last;
    }
    const std::int64_t end = lineEnd(last);
    const bool goesOn = joined(last);
    // The window's text without its breaks, and where the breaks sit in that text.
    const auto* window = reinterpret_cast<const char*>(
        Sci(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(start), end - start));
    const std::vector<std::int64_t>& all = breaks_.Positions();
    const auto from = std::lower_bound(all.begin(), all.end(), start);
    const auto to = std::lower_bound(from, all.end(), end);
    std::vector<std::int64_t> existing;
    existing.reserve(static_cast<std::size_t>(to - from));
    QByteArray text;
    text.reserve(end - start);
    std::int64_t at = start;
    for (auto it = from; it != to; ++it) {
        text.append(window + (at - start), *it - at);
        existing.push_back(text.size());
        at = *it + 1;
    }
    text.append(window + (at - start), end - at);
    const std::vector<std::int64_t> planned =
        end > start ? PlanBreaks(text.constData(), text.size()) : std::vector<std::int64_t>{};
    // The offset in `text` of document position `pos` of the window.
    const auto offsetOf = [&](std::int64_t pos) {
        pos = std::clamp(pos, start, end);
        return pos - start - (std::lower_bound(from, to, pos) - from);
    };
    // The plan holds from the window's start up to `limit` (a break of the plan, or the text's end);
    // what follows is left as it stands, or pending.
    auto limit = static_cast<std::int64_t>(text.size());
    bool met = !goesOn;
    if (goesOn && planned.size() >= 2) {
        // Where the plan meets a row as it stands, with a planned row after it inside the window,
        // the rows after it are those the plan would give.
        // A row start after a break (where a window before stopped) meets from the next break on:
        // the rows after it are the old ones, not planned from it.
        const std::int64_t meetFrom =
            offsetOf(rows.until) + (rows.until > start && breaks_.IsBreak(rows.until - 1) ? 1 : 0);
        limit = planned[planned.size() - 2];
        for (std::size_t k = 0; k + 1 < planned.size(); ++k) {
            if (planned[k] >= meetFrom && std::binary_search(existing.begin(), existing.end(), planned[k])) {
                limit = planned[k];
                met = true;
                break;
            }
        }
    }
    const auto upTo = [limit](const std::vector<std::int64_t>& offsets) {
        return std::vector<std::int64_t>(offsets.begin(),
                                         std::upper_bound(offsets.begin(), offsets.end(), limit));
    };
    const std::vector<std::int64_t> kept = upTo(existing);
    const std::vector<std::int64_t> wanted = upTo(planned);
    if (kept != wanted) {
        // One change from the first break that differs to the last.
        std::vector<std::int64_t> differ;
        std::set_symmetric_difference(kept.begin(), kept.end(), wanted.begin(), wanted.end(),
                                      std::back_inserter(differ));
        const std::int64_t lo = differ.front();
        const std::int64_t hi = differ.back();
        const auto before = [&](std::int64_t offset, bool inclusive) {
            return static_cast<std::int64_t>((inclusive
                                                  ? std::upper_bound(kept.begin(), kept.end(), offset)
                                                  : std::lower_bound(kept.begin(), kept.end(), offset)) -
                                             kept.begin());
        };
        std::vector<std::int64_t> moved;
        for (auto it = std::lower_bound(wanted.begin(), wanted.end(), lo); it != wanted.end() && *it <= hi;
             ++it) {
            moved.push_back(*it - lo);
        }
        MoveBreaks(start + lo + before(lo, false), start + hi + before(hi, true), text.constData() + lo,
                   hi - lo, moved, began);
    }
    // The window's end after the change.
    const std::int64_t breaksBeforeLimit =
        std::lower_bound(planned.begin(), planned.end(), limit) - planned.begin();
    if (!met) {
        // The row after the last planned break is left to plan, with what is left of `rows`.
        const std::int64_t next = start + limit + breaksBeforeLimit + 1;
        return PendingRows{next, std::max(rows.until, next)};
    }
    if (goesOn || rows.until <= end) {
        return std::nullopt;
    }
    // Where `rows` reach past the window's line, the next line of the text is next.
    const std::int64_t shownEnd =
        start + static_cast<std::int64_t>(text.size()) + static_cast<std::int64_t>(planned.size());
    const long nextLine =
        Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(shownEnd)) + 1;
    if (nextLine >= Sci(QsciScintillaBase::SCI_GETLINECOUNT)) {
        return std::nullopt;
    }
    const std::int64_t next = lineStart(nextLine);
    return PendingRows{next, rows.until + (next - end)};
}

void ExactDocument::MoveBreaks(std::int64_t from, std::int64_t to, const char* text, std::int64_t size,
                               const std::vector<std::int64_t>& planned, bool& began) {
    std::vector<std::int64_t> breaks = planned;
    QByteArray bytes = DisplayBreaks::WithBreaks(QByteArray(text, size), breaks);
    breaks_.SetRebreaking(true);
    struct Done {
        DisplayBreaks& breaks;
        ~Done() { breaks.SetRebreaking(false); }
    } done{breaks_};
    MendBytes(static_cast<long>(from), static_cast<long>(to), bytes, breaks, began);
}

void ExactDocument::MovePending(std::int64_t at, std::int64_t removed, std::int64_t added) {
    for (PendingRows& rows : pending_) {
        for (std::int64_t* pos : {&rows.from, &rows.until}) {
            if (removed > 0 ? *pos >= at + removed : *pos > at) {
                *pos += added - removed;
            } else if (*pos > at) {
                *pos = at;
            }
        }
    }
}

// --- rows -----------------------------------------------------------------------------------

ExactDocument::Place ExactDocument::PlaceOf(std::int64_t pos) const {
    return Place{breaks_.TextPosOf(pos), pos > 0 && breaks_.IsBreak(pos - 1)};
}

std::int64_t ExactDocument::PosOf(Place place) const {
    const std::int64_t pos = breaks_.DocPosOf(place.text);
    return place.rowStart && breaks_.IsBreak(pos) ? pos + 1 : pos;
}

bool ExactDocument::RowsPending() const {
    return rows_ != nullptr && !pending_.empty() && Sci(QsciScintillaBase::SCI_CANREDO) == 0;
}

void ExactDocument::ReplanSome(std::chrono::steady_clock::time_point deadline) {
    if (RowsPending()) {
        PlanPendingRows(deadline, 0);
    }
}

// The caret, the anchor and the top row in view are kept at their place in the text, a place at a
// row's start after the break there; the view stays where it was.
void ExactDocument::PlanPendingRows(std::chrono::steady_clock::time_point deadline, std::int64_t through) {
    const bool readOnly = ReadOnly();
    if (readOnly) {
        Sci(QsciScintillaBase::SCI_SETREADONLY, 0);
    }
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
    if (collected && !history) {
        Sci(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
    }
    bool began = false;
    do {
        const PendingRows rows = pending_.back();
        pending_.pop_back();
        const std::optional<PendingRows> rest =
            ReplanWindow(rows, std::max(through, rows.from), kIdleWindowBytes, began);
        through = 0;
        if (rest) {
            pending_.push_back(*rest);
        }
    } while (!pending_.empty() && std::chrono::steady_clock::now() < deadline);
    if (began) {
        Sci(QsciScintillaBase::SCI_ENDUNDOACTION);
    }
    if (collected && !history) {
        Sci(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
    }
    breaks_.TakeTouched();
    changes_ = changes;
    if (!modified) {
        Sci(QsciScintillaBase::SCI_SETSAVEPOINT);
    }
    Sci(QsciScintillaBase::SCI_SETANCHOR, static_cast<std::uintptr_t>(posOf(anchor)));
    Sci(QsciScintillaBase::SCI_SETCURRENTPOS, static_cast<std::uintptr_t>(posOf(caret)));
    Sci(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE,
        static_cast<std::uintptr_t>(
            Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(posOf(top)))));
    if (readOnly) {
        Sci(QsciScintillaBase::SCI_SETREADONLY, 1);
    }
}

// Every row from the top one in view to the text's end, then every row before it (on past it until
// the plan meets the rows planned already): the rows on screen at once, all of a small text.
void ExactDocument::ReplanEveryRow() {
    if (rows_ == nullptr) {
        return;
    }
    const std::int64_t length = Sci(QsciScintillaBase::SCI_GETLENGTH);
    const long top = Sci(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long bottom = std::min(top + Sci(QsciScintillaBase::SCI_LINESONSCREEN),
                                 Sci(QsciScintillaBase::SCI_GETLINECOUNT) - 1);
    const std::int64_t topStart =
        Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(top));
    pending_.clear();
    pending_.push_back({0, topStart});
    pending_.push_back({topStart, length});
    const auto now = std::chrono::steady_clock::now();
    PlanPendingRows(length <= kZoomAtOnceBytes ? std::chrono::steady_clock::time_point::max() : now,
                    Sci(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(bottom)));
}

void ExactDocument::WrapRows(RowPlanner* planner, double width) {
    rows_ = planner;
    rowWidth_ = width;
}

std::vector<std::int64_t> ExactDocument::PlanBreaks(const char* bytes, std::int64_t size) const {
    return rows_ != nullptr ? rows_->Plan(bytes, size, rowWidth_, DisplayBreaks::kLongestLine)
                            : DisplayBreaks::Plan(bytes, size);
}

QByteArray ExactDocument::Shown(QByteArray utf8, std::vector<std::int64_t>& breaks) const {
    breaks = PlanBreaks(utf8.constData(), utf8.size());
    return DisplayBreaks::WithBreaks(std::move(utf8), breaks);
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
