// The display breaks of the exact text widget. Scintilla lays out a whole line before it paints any
// of it and again after every change in it (a line of 2 M units takes 1.7 s each time), so the
// widget never hands it a line of more than kLongestLine bytes: inside a longer line of the text
// it puts a line feed of its own every kPieceBytes or so, a display break, which Scintilla shows as
// the end of a line and the widget marks as a wrap. The breaks are the widget's alone: it keeps
// their positions here, and every text, position, length and count that leaves the widget has them
// taken out (nothing can select, copy, count or save one).
//
// A break is one byte, so that an insertion at either side of it leaves it whole. The bytes of a
// break and of a line feed of the text are the same, so which ones are breaks is known from this
// list alone, through undo too: every change recorded in Scintilla's undo history has a record here
// of the breaks in its bytes, and undoing or redoing it takes that record back.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <span>
#include <vector>

namespace trindle::platform {

class DisplayBreaks {
public:
    // A display line never holds more bytes than this (the breaks cut it before), so that laying out
    // one costs a few milliseconds. Lines of the text up to this length get no breaks.
    static constexpr std::int64_t kLongestLine = 2048;
    // Where a line is cut, it is cut into pieces of about this many bytes, so that an edit has room
    // before it cuts again.
    static constexpr std::int64_t kPieceBytes = 1024;

    // Offsets in `size` bytes of UTF-8 (the text, no breaks) before which a break goes: only inside
    // lines longer than `longest` bytes, every `piece` bytes or a little later, at a character's
    // start, never after a CR (Scintilla would join the two into one line end) and never just
    // before a line's end.
    static std::vector<std::int64_t> Plan(const char* bytes, std::int64_t size,
                                          std::int64_t longest = kLongestLine,
                                          std::int64_t piece = kPieceBytes);

    // `utf8` with a break before each planned offset; `breaks` gets the breaks' offsets in the result.
    static QByteArray Shown(QByteArray utf8, std::vector<std::int64_t>& breaks);
    // The same for offsets planned already (ascending): on return `breaks` holds their positions in
    // the result.
    static QByteArray WithBreaks(QByteArray utf8, std::vector<std::int64_t>& breaks);

    // Copies the bytes of document positions [from, to), which lie at `bytes`, to `out` with the
    // breaks at `positions` (document positions, ascending; those outside the range are passed
    // over) left out, and returns the bytes written. `offsets`, where given, gets for each break
    // left out its offset in what was written, where the text after it starts.
    static std::int64_t CopyWithout(const char* bytes, std::int64_t from, std::int64_t to,
                                    std::span<const std::int64_t> positions, char* out,
                                    std::vector<std::int64_t>* offsets = nullptr);

    bool Empty() const { return at_.empty(); }
    std::int64_t Count() const { return static_cast<std::int64_t>(at_.size()); }
    // The document positions of the breaks, ascending.
    const std::vector<std::int64_t>& Positions() const { return at_; }
    bool IsBreak(std::int64_t pos) const;
    // Breaks before document position `pos`.
    std::int64_t Before(std::int64_t pos) const;
    // Breaks in [from, to).
    std::int64_t Within(std::int64_t from, std::int64_t to) const { return Before(to) - Before(from); }

    // The position in the text of document position `pos`; a position at either side of a break is
    // the same position in the text.
    std::int64_t TextPosOf(std::int64_t pos) const { return pos - Before(pos); }
    // The document position of text position `textPos`: before the break where one sits there.
    std::int64_t DocPosOf(std::int64_t textPos) const;

    // How a change came about: the widget or the user, or Scintilla undoing or redoing one.
    enum class Origin { kUser, kUndo, kRedo };

    // Follows a change before it happens. `collected`: the change goes into the undo history.
    // `breaks` (user changes only): offsets in the inserted bytes that are breaks.
    void Inserting(std::int64_t at, std::int64_t length, Origin origin, bool collected,
                   const std::vector<std::int64_t>& breaks = {});
    void Deleting(std::int64_t at, std::int64_t length, Origin origin, bool collected);

    // While set, the user changes that follow only move breaks: their bytes, breaks left out, are the
    // text they replace. Their records say so, so that undo and redo pass them like breaks alone.
    void SetRebreaking(bool on) { rebreaking_ = on; }

    // The undo history was emptied.
    void ForgetHistory();
    // The undo history holds a change that inserted or deleted a break.
    bool HistoryHasBreaks() const { return historyHasBreaks_; }

    // There is a change to redo, and it holds only breaks.
    bool RedoIsBreaksOnly() const;
    // Whether something changed since the last call and every change inserted or deleted only breaks.
    bool TakeBreaksOnly();
    // The range of the document that user changes touched since the last call (from > to: none),
    // in positions after those changes.
    struct Touched {
        std::int64_t from;
        std::int64_t to;
    };
    Touched TakeTouched();

    // Replaces every break (a store): `positions` ascending.
    void Assign(std::vector<std::int64_t> positions);

private:
    struct Record {
        // Offsets of breaks in the change's bytes, and its length.
        std::vector<std::int64_t> breaks;
        std::int64_t length = 0;
        // Part of a change that moved breaks and left the text as it was.
        bool rebreak = false;
        bool BreaksOnly() const { return rebreak || static_cast<std::int64_t>(breaks.size()) == length; }
    };

    void Insert(std::int64_t at, std::int64_t length, const std::vector<std::int64_t>& breaks, bool rebreak);
    std::vector<std::int64_t> Delete(std::int64_t at, std::int64_t length, bool rebreak);
    void Touch(std::int64_t from, std::int64_t to);

    std::vector<std::int64_t> at_;
    std::vector<Record> undo_;
    std::vector<Record> redo_;
    bool breaksOnly_ = true;
    bool changed_ = false;
    bool historyHasBreaks_ = false;
    bool rebreaking_ = false;
    Touched touched_{1, 0};
};

} // namespace trindle::platform
