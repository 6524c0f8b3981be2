// The exact text widget: its document, the text in and out, the store as one undo step, the
// selection in UTF-16 units and the change report.
#include "platform/exact_text_view.h"

#include "platform/exact_text_edit.h"

#include "platform/utf8_decode.h"
#include "platform/utf8_of.h"
#include "platform/utf8_units.h"

#include <QByteArray>

#include <algorithm>
#include <optional>

namespace trindle::platform {

ExactTextView::ExactTextView(ExactTextEdit& owner) : QsciScintilla(&owner), owner_(owner), positions_(*this) {
    SetUpDocument();
    SetUpDisplay();
    SetUpInput();
    SetUpAccessibility();
}

long ExactTextView::Sci(unsigned int msg, std::uintptr_t wParam, std::intptr_t lParam) const {
    return SendScintilla(msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

// A document without style bytes (the panes show plain text, and a style byte per character would
// double the memory of a large text), in UTF-8, whose Enter key types CR LF.
void ExactTextView::SetUpDocument() {
    const long document = Sci(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE);
    Sci(SCI_SETDOCPOINTER, 0, document);
    Sci(SCI_RELEASEDOCUMENT, 0, document); // the editor holds its own reference now
    setUtf8(true);
    Sci(SCI_SETEOLMODE, SC_EOL_CRLF);
    Sci(SCI_SETPASTECONVERTENDINGS, 0);
    // No notification per change: QScintilla's handler of it copies the inserted text and converts
    // the change's byte position to a character offset by counting from the start of the text, which
    // makes a key press in the middle of 50 MB take a quarter of a second. Changes are found from the
    // document's save point instead (NotifyIfChanged).
    Sci(SCI_SETMODEVENTMASK, 0);
    positions_.Attach(); // asks for the two reports before a change that copy and count nothing
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                FollowChange(position, type, length);
            });
}

// Scintilla's own changes (typing, deleting, undo and redo), before they happen; the widget's own
// come through ReplaceBytes with the reports off.
void ExactTextView::FollowChange(int position, int type, int length) {
    const auto origin = (type & SC_PERFORMED_UNDO) != 0   ? DisplayBreaks::Origin::kUndo
                        : (type & SC_PERFORMED_REDO) != 0 ? DisplayBreaks::Origin::kRedo
                                                          : DisplayBreaks::Origin::kUser;
    const bool collected = Sci(SCI_GETUNDOCOLLECTION) != 0;
    if ((type & SC_MOD_BEFOREINSERT) != 0) {
        breaks_.Inserting(position, length, origin, collected);
    } else if ((type & SC_MOD_BEFOREDELETE) != 0) {
        breaks_.Deleting(position, length, origin, collected);
    }
}

void ExactTextView::EmptyUndo() {
    Sci(SCI_EMPTYUNDOBUFFER);
    breaks_.ForgetHistory();
}

std::int64_t ExactTextView::UnitsAt(std::int64_t pos) const {
    return positions_.UnitsOf(pos) - breaks_.Before(pos);
}

// The document position whose units less the breaks before it make `units`: found from below, each
// round adding the breaks passed so far (a few rounds, as the breaks lie kilobytes apart).
std::int64_t ExactTextView::DocPosOfUnits(std::int64_t units, bool roundUp) const {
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

QByteArray ExactTextView::TextBytes(std::int64_t from, std::int64_t to) const {
    const auto* bytes = reinterpret_cast<const char*>(
        Sci(SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(from), static_cast<std::intptr_t>(to - from)));
    const std::int64_t breaks = breaks_.Within(from, to);
    if (breaks == 0) {
        return QByteArray::fromRawData(bytes, to - from);
    }
    QByteArray out;
    out.reserve(to - from - breaks);
    const auto& at = breaks_.Positions();
    std::int64_t pos = from;
    for (auto it = std::lower_bound(at.begin(), at.end(), from); it != at.end() && *it < to; ++it) {
        out.append(bytes + (pos - from), *it - pos);
        pos = *it + 1;
    }
    out.append(bytes + (pos - from), to - pos);
    return out;
}

// The widget keeps Scintilla's save point at the last reported state: any change Scintilla makes
// (typing, deleting, undo, redo) leaves it, which costs nothing to ask.
void ExactTextView::NotifyIfChanged() {
    if (editing_ || eventDepth_ > 0) {
        return;
    }
    KeepDisplayLinesShort();
    if (Sci(SCI_GETMODIFY) != 0) {
        Sci(SCI_SETSAVEPOINT);
        ++changes_;
        positions_.Invalidate();
    }
    if (reported_ == changes_) {
        return;
    }
    reported_ = changes_;
    emit changed();
}

QString ExactTextView::Text() const {
    const long length = Sci(SCI_GETLENGTH);
    const auto* bytes = reinterpret_cast<const char*>(Sci(SCI_GETCHARACTERPOINTER));
    if (breaks_.Empty()) {
        return DecodeUtf8(QByteArrayView(bytes, length));
    }
    return DecodeUtf8(TextBytes(0, length));
}

qint32 ExactTextView::TextLength() const {
    if (Sci(SCI_GETLENGTH) == 0) {
        return 0;
    }
    if (lengthAt_ != changes_ || Sci(SCI_GETMODIFY) != 0) {
        length_ = positions_.Length() - breaks_.Count();
        lengthAt_ = changes_;
    }
    return static_cast<qint32>(length_);
}

// Replaces bytes [from, to) with `utf8` by target replacement, which takes a length (and so passes
// NUL). Scintilla's per-change notification is off meanwhile: it would copy the inserted text once
// more for its signal, and the change is counted here instead.
void ExactTextView::ReplaceBytes(std::int64_t from, std::int64_t to, const QByteArray& utf8,
                                 const std::vector<std::int64_t>& breaks) {
    const bool wasEditing = editing_;
    const long mask = Sci(SCI_GETMODEVENTMASK);
    // Put back on every way out, an exception included.
    struct Restore {
        ExactTextView& edit;
        bool wasEditing;
        long mask;
        ~Restore() {
            edit.Sci(SCI_SETMODEVENTMASK, static_cast<std::uintptr_t>(mask));
            edit.editing_ = wasEditing;
        }
    } restore{*this, wasEditing, mask};
    editing_ = true;
    Sci(SCI_SETMODEVENTMASK, 0);
    Sci(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(from), static_cast<std::intptr_t>(to));
    Sci(SCI_REPLACETARGET, static_cast<std::uintptr_t>(utf8.size()),
        reinterpret_cast<std::intptr_t>(utf8.constData()));
    const bool collected = Sci(SCI_GETUNDOCOLLECTION) != 0;
    breaks_.Deleting(from, to - from, DisplayBreaks::Origin::kUser, collected);
    breaks_.Inserting(from, utf8.size(), DisplayBreaks::Origin::kUser, collected, breaks);
    ++changes_;
    positions_.Replaced(from, to, utf8.size());
}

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
    std::int64_t peak = size + (keepUndo ? oldBytes + size : 0) + 16 * lines + 3 * longestLine;
    // Bookkeeping of its own (undo actions, caches, growth steps).
    peak += peak / 32 + (1 << 20);
    return static_cast<std::size_t>(peak);
}

} // namespace

void ExactTextView::MakeRoom(std::size_t bytes) {
    // Taken from the address space and given back at once: the pages are never touched, so this
    // costs a mapping and no memory, and it fails exactly where Scintilla's allocations would.
    void* room = ::operator new(bytes);
    // Keeps the compiler from dropping the pair of calls.
    asm volatile("" : : "r"(room) : "memory");
    ::operator delete(room);
}

void ExactTextView::StoreText(QStringView text) {
    // Everything that can fail comes before the first change: a failure leaves the widget as it was.
    const std::int64_t oldBytes = Sci(SCI_GETLENGTH);
    const bool keepUndo = TextLength() <= kUndoLimitUnits && text.size() <= kUndoLimitUnits;
    // A large text whose lines are all short enough to need no display break (a line of n units is
    // at most 3n bytes) is measured from its units, and its bytes are written on other cores while
    // Scintilla makes room for them; any other is converted first and measured from its bytes.
    std::optional<Utf8InPieces> pieces;
    if (text.size() >= kUtf8InPiecesFrom) {
        pieces.emplace(text, true);
    }
    QByteArray utf8;
    std::vector<std::int64_t> breaks;
    std::size_t peak = 0;
    if (pieces && pieces->Exact() && 3 * pieces->LongestLineUnits() <= DisplayBreaks::kLongestLine) {
        peak = PeakBytesOfStore(pieces->Bytes(), pieces->Lines(), 3 * pieces->LongestLineUnits(), oldBytes,
                                keepUndo);
    } else {
        // Converted here from what was measured above, rather than measured once more.
        utf8 = pieces ? pieces->Take() : Utf8Of(text);
        pieces.reset();
        const LineEnds ends = LineEndsIn(utf8.constData(), utf8.size());
        peak = PeakBytesOfStore(utf8.size(), ends.lines, ends.longest, oldBytes, keepUndo);
        // Lines longer than a display line go in with display breaks: a byte each, and a line more
        // for Scintilla's line index (16 bytes at its peak).
        if (ends.longest > DisplayBreaks::kLongestLine) {
            utf8 = DisplayBreaks::Shown(std::move(utf8), breaks);
            peak += 17 * (keepUndo ? 2 : 1) * breaks.size();
        }
    }
    MakeRoom(peak);
    if (pieces) {
        pieces->Start();
    }

    const bool readOnly = isReadOnly();
    struct Restore {
        ExactTextView& edit;
        bool readOnly;
        bool keepUndo;
        ~Restore() {
            if (!keepUndo) {
                edit.Sci(SCI_SETUNDOCOLLECTION, 1);
                edit.EmptyUndo();
            }
            if (readOnly) {
                edit.Sci(SCI_SETREADONLY, 1);
            }
        }
    };
    {
        if (readOnly) {
            Sci(SCI_SETREADONLY, 0);
        }
        if (!keepUndo) {
            Sci(SCI_SETUNDOCOLLECTION, 0);
        }
        const Restore restore{*this, readOnly, keepUndo};
        // A store that keeps its undo step, made while nothing was changed since the mark, is taken
        // back by undoing it; any other loses the mark.
        revertMark_ = revertMark_ && keepUndo && Sci(SCI_CANUNDO) == 0;
        // The history never holds more than this one replaced text.
        EmptyUndo();
        Sci(SCI_BEGINUNDOACTION);
        struct EndUndoAction {
            ExactTextView& edit;
            ~EndUndoAction() { edit.Sci(SCI_ENDUNDOACTION); }
        } endUndoAction{*this};
        if (pieces) {
            // Scintilla frees its buffer when the whole text goes and grows one that has no more room
            // than an insertion needs; asked for at once with a byte to spare, the new buffer's first
            // touch of its pages is made while the other cores are still writing the bytes.
            if (oldBytes > 0) {
                ReplaceBytes(0, oldBytes, QByteArray(), {});
            }
            Sci(SCI_ALLOCATE, static_cast<std::uintptr_t>(pieces->Bytes() + 1));
            utf8 = pieces->Take();
            ReplaceBytes(0, 0, utf8, {});
        } else {
            ReplaceBytes(0, oldBytes, utf8, breaks);
        }
    }
    breaks_.TakeTouched();
    length_ = text.size();
    lengthAt_ = changes_;
    // Caret and view to the start without asking Scintilla to lay the caret's line out: on a line
    // of many megabytes that alone would take seconds.
    Sci(SCI_SETEMPTYSELECTION, 0);
    Sci(SCI_SETFIRSTVISIBLELINE, 0);
    Sci(SCI_SETXOFFSET, 0);
    Sci(SCI_SETSAVEPOINT);
    // The store reports itself, before it returns, whatever event it runs in.
    reported_ = changes_;
    emit changed();
}

void ExactTextView::MarkRevertPoint() {
    // Emptying the history also moves Scintilla's save point here, which would hide a change not yet
    // reported: count it now, and it is reported as usual.
    if (Sci(SCI_GETMODIFY) != 0) {
        ++changes_;
        positions_.Invalidate();
    }
    EmptyUndo();
    revertMark_ = true;
}

// Undoing costs what the changes since the mark cost, where a store costs the whole text. Every edit
// the widget makes or lets Scintilla make is collected for undo, so undoing until nothing is left
// reaches the marked text exactly.
bool ExactTextView::RevertToMark() {
    if (!revertMark_) {
        return false;
    }
    if (Sci(SCI_CANUNDO) == 0) {
        return true;
    }
    {
        const bool readOnly = isReadOnly();
        if (readOnly) {
            Sci(SCI_SETREADONLY, 0);
        }
        const bool wasEditing = editing_;
        editing_ = true;
        struct Restore {
            ExactTextView& edit;
            bool readOnly;
            bool wasEditing;
            ~Restore() {
                edit.editing_ = wasEditing;
                if (readOnly) {
                    edit.Sci(SCI_SETREADONLY, 1);
                }
            }
        } restore{*this, readOnly, wasEditing};
        // Scintilla refuses an undo only while it reports a change, which it does not do here; the
        // bound keeps a refusal from turning into a loop.
        for (int steps = 0; Sci(SCI_CANUNDO) != 0; ++steps) {
            if (steps == kMaxRevertSteps) {
                revertMark_ = false;
                break;
            }
            Sci(SCI_UNDO);
        }
        if (revertMark_) {
            EmptyUndo();
        }
    }
    ++changes_;
    positions_.Invalidate();
    Sci(SCI_SETSAVEPOINT);
    reported_ = changes_;
    emit changed();
    return revertMark_;
}

void ExactTextView::ReplaceSelection(QStringView text) {
    if (isReadOnly()) {
        return;
    }
    const long from = Sci(SCI_GETSELECTIONSTART);
    const long to = Sci(SCI_GETSELECTIONEND);
    // A long text goes in with its display breaks; only the lines where it joins the text around it
    // are looked at again afterwards.
    std::vector<std::int64_t> breaks;
    const QByteArray utf8 = DisplayBreaks::Shown(text.toUtf8(), breaks);
    Sci(SCI_BEGINUNDOACTION);
    ReplaceBytes(from, to, utf8, breaks);
    Sci(SCI_ENDUNDOACTION);
    Sci(SCI_GOTOPOS, static_cast<std::uintptr_t>(Sci(SCI_GETTARGETEND)));
    NotifyIfChanged();
}

qint32 ExactTextView::SelStart() const { return static_cast<qint32>(UnitsAt(Sci(SCI_GETSELECTIONSTART))); }

qint32 ExactTextView::SelLength() const {
    const std::int64_t start = UnitsAt(Sci(SCI_GETSELECTIONSTART));
    return static_cast<qint32>(UnitsAt(Sci(SCI_GETSELECTIONEND)) - start);
}

QString ExactTextView::SelText() const {
    return DecodeUtf8(TextBytes(Sci(SCI_GETSELECTIONSTART), Sci(SCI_GETSELECTIONEND)));
}

// A start beyond the end puts the caret at the end; a selection never splits a surrogate pair (its
// start moves before the pair, its end after it). The caret ends at the selection's end. A shown
// widget scrolls it into view.
void ExactTextView::SetSelection(qint32 start, qint32 length) {
    const std::int64_t from = DocPosOfUnits(std::max<qint32>(start, 0));
    const std::int64_t to =
        length > 0 ? DocPosOfUnits(std::int64_t{std::max<qint32>(start, 0)} + length, true) : from;
    Sci(SCI_SETSELECTION, static_cast<std::uintptr_t>(to), static_cast<std::intptr_t>(from));
    if (isVisible()) {
        Sci(SCI_SCROLLCARET);
    }
    ReportCaretAndSelection();
}

// Scintilla ends a line at CR LF, at a lone CR and at a lone LF, and at each display break, which
// ends no line of the text.
qint32 ExactTextView::LineCount() const {
    return static_cast<qint32>(Sci(SCI_GETLINECOUNT) - breaks_.Count());
}

// Changes touch a few display lines: each of them longer than a display line may be is cut, and a
// break that lost its place (next to a line end, where Scintilla would join it to a CR or show an
// empty row) goes. Worked from the last line touched back, so that the lines before keep their
// numbers; each cut or join is a change of one byte, and all of them one undo step. Scintilla's own
// edits (keys) touch a few bytes; the widget's own insertions come with their breaks planned.
void ExactTextView::KeepDisplayLinesShort() {
    const DisplayBreaks::Touched touched = breaks_.TakeTouched();
    if (touched.from > touched.to) {
        return;
    }
    const auto lineStart = [this](long line) {
        return Sci(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
    };
    const auto lineEnd = [this](long line) {
        return Sci(SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(line));
    };
    const auto byteAt = [this](long pos) {
        // Scintilla gives the byte as a signed char.
        return pos < 0 || pos >= Sci(SCI_GETLENGTH)
                   ? -1
                   : static_cast<int>(
                         static_cast<unsigned char>(Sci(SCI_GETCHARAT, static_cast<std::uintptr_t>(pos))));
    };
    const auto misplaced = [&](long pos) {
        const int before = byteAt(pos - 1);
        const int after = byteAt(pos + 1);
        return before < 0 || before == '\r' || before == '\n' || after < 0 || after == '\r' || after == '\n';
    };
    long first = Sci(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(touched.from));
    const long last = Sci(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(touched.to));
    if (first > 0 && breaks_.IsBreak(lineStart(first) - 1)) {
        --first;
    }
    bool began = false;
    const auto change = [&](long from, long to, const QByteArray& bytes,
                            const std::vector<std::int64_t>& breaks) {
        if (!began) {
            Sci(SCI_BEGINUNDOACTION);
            began = true;
        }
        ReplaceBytes(from, to, bytes, breaks);
    };
    const bool readOnly = isReadOnly();
    if (readOnly) {
        Sci(SCI_SETREADONLY, 0);
    }
    for (long line = last; line >= first; --line) {
        // A long insertion came with its own breaks (ReplaceBytes callers plan them): only the lines
        // where it meets the text around it can need a change.
        if (line < last - 1 && line > first + 1) {
            line = first + 2;
            continue;
        }
        const long start = lineStart(line);
        long end = lineEnd(line);
        // Scintilla takes a CR and a break after it for one line end, which then starts at the CR.
        for (const long at : {end + 1, end}) {
            if (breaks_.IsBreak(at) && misplaced(at)) {
                change(at, at + 1, QByteArray(), {});
                end = lineEnd(line);
            }
        }
        if (end - start > DisplayBreaks::kLongestLine) {
            const auto* bytes = reinterpret_cast<const char*>(
                Sci(SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(start), end - start));
            const std::vector<std::int64_t> cuts = DisplayBreaks::Plan(bytes, end - start);
            for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
                change(start + *it, start + *it, QByteArrayLiteral("\n"), {0});
            }
        }
    }
    if (began) {
        Sci(SCI_ENDUNDOACTION);
    }
    if (readOnly) {
        Sci(SCI_SETREADONLY, 1);
    }
    breaks_.TakeTouched();
}

void ExactTextView::SetKeyDownHandler(KeyDownHandler handler) { keyDownHandler_ = std::move(handler); }

} // namespace trindle::platform
