// Maps between Scintilla's byte positions and the UTF-16 positions the program uses, for one
// editor, through an index of its own: the document cut into pieces of about 16 KB of UTF-8, with
// the UTF-16 units before each piece. A mapping is a binary search for the piece and a count within
// it (a few microseconds); the length is the last piece's end.
//
// The index follows every change of the document. Scintilla reports each insertion and deletion
// before it happens (only those two kinds of report are asked for: QScintilla's handler of the
// others copies the changed text and counts the characters from the start of the document). An
// edit shifts the pieces after it by its size in bytes and marks the piece it touched; the marked
// pieces are counted again on the next mapping, when the document is whole again. Changes made
// while the reports are off (the widget's own target replacements) are passed in through Replaced.
//
// Scintilla's own UTF-16 line index is not used: building it costs about half a second on 100 MB,
// at every store.
#pragma once

#include <QMetaObject>

#include <cstdint>
#include <vector>

class QsciScintillaBase;

namespace trindle::platform {

class Utf16Positions {
public:
    static constexpr std::int64_t kPieceBytes = 16 * 1024;

    // `pieceBytes` is the size the pieces are cut to; tests use small pieces to get many of them.
    explicit Utf16Positions(QsciScintillaBase& editor, std::int64_t pieceBytes = kPieceBytes);
    ~Utf16Positions();
    Utf16Positions(const Utf16Positions&) = delete;
    Utf16Positions& operator=(const Utf16Positions&) = delete;

    // Indexes the editor's current document and follows its changes from now on: sets the editor's
    // modification report mask to insertions and deletions (before they happen) and listens to it.
    void Attach();

    // Forgets the last position mapped; the index itself is kept up to date by the change reports.
    void Invalidate() { anchor_.valid = false; }

    // Bytes [from, to) were replaced by `insertedBytes` bytes while the change reports were off.
    void Replaced(std::int64_t from, std::int64_t to, std::int64_t insertedBytes);

    // UTF-16 position of a byte position that lies on a character boundary.
    std::int64_t UnitsOf(std::int64_t bytePos) const;

    // Byte position of a UTF-16 position, clamped to [0, length]; a position between the halves of
    // a surrogate pair moves before the pair, or after it when `roundUp` is set.
    std::int64_t BytesOf(std::int64_t unitPos, bool roundUp = false) const;

    // The whole text's UTF-16 length.
    std::int64_t Length() const;

    // CR LF pairs in the whole text, counted on its bytes without moving Scintilla's gap.
    std::int64_t CrLfPairs() const;

private:
    struct Anchor {
        bool valid = false;
        std::int64_t bytePos = 0;
        std::int64_t unitPos = 0;
    };

    void Inserted(std::int64_t at, std::int64_t bytes);
    void Deleted(std::int64_t at, std::int64_t bytes);
    void OnModified(int position, int type, int length);
    std::size_t PieceAt(std::int64_t bytePos) const;
    void StartsFrom(std::size_t piece);
    std::vector<std::int64_t> UnitsOfPieces(std::int64_t from, const std::vector<std::int64_t>& sizes) const;
    void Refresh() const;
    bool CountMarkedInPlace() const;
    void Reshape() const;
    std::int64_t AppendCut(std::size_t from, std::int64_t at, std::int64_t size) const;
    void Rebuild() const;
    long Sci(unsigned int msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
    const char* Range(std::int64_t from, std::int64_t size) const;

    QsciScintillaBase& editor_;
    QMetaObject::Connection reports_;
    const std::int64_t pieceBytes_;
    // Piece k holds bytes_[k] bytes and units_[k] units and starts at byte startByte_[k], unit
    // startUnit_[k]. Bytes and byte starts are always exact; the units of a piece marked in dirty_
    // and every unit start from `staleFrom_` on wait for Refresh.
    mutable std::vector<std::int64_t> bytes_;
    mutable std::vector<std::int64_t> units_;
    mutable std::vector<std::int64_t> startByte_;
    mutable std::vector<std::int64_t> startUnit_;
    mutable std::vector<char> dirty_;
    mutable std::size_t staleFrom_ = 0;
    // Set when a report could not be followed (positions beyond what the report carries): the next
    // mapping counts the whole document again.
    mutable bool lost_ = true;
    mutable Anchor anchor_;
};

} // namespace trindle::platform
