// Maps between Scintilla's byte positions and the UTF-16 positions the program uses, for one
// editor. Scintilla keeps a UTF-16 line index (the units before each line start), so a mapping is a
// line look-up plus a count within one line; the count runs from the line start or from the last
// position mapped on that line, whichever is nearer behind, so that walking within a long paragraph
// does not rescan it from its start.
#pragma once

#include <cstdint>

class QsciScintillaBase;

namespace trindle::platform {

class Utf16Positions {
public:
    explicit Utf16Positions(const QsciScintillaBase& editor) : editor_(editor) {}

    // Builds Scintilla's UTF-16 line index for the current document (once per document).
    void Attach();

    // Forgets the remembered position; call after every change of the text.
    void Invalidate() { anchor_.valid = false; }

    // UTF-16 position of a byte position that lies on a character boundary.
    std::int64_t UnitsOf(std::int64_t bytePos) const;

    // Byte position of a UTF-16 position, clamped to [0, length]; a position between the halves of
    // a surrogate pair moves before the pair, or after it when `roundUp` is set.
    std::int64_t BytesOf(std::int64_t unitPos, bool roundUp = false) const;

    // The whole text's UTF-16 length.
    std::int64_t Length() const;

private:
    struct Anchor {
        bool valid = false;
        std::int64_t line = 0;
        std::int64_t bytePos = 0;
        std::int64_t unitPos = 0;
    };

    long Sci(unsigned int msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
    const char* Range(std::int64_t from, std::int64_t size) const;
    void Remember(std::int64_t line, std::int64_t bytePos, std::int64_t unitPos) const;

    const QsciScintillaBase& editor_;
    mutable Anchor anchor_;
};

} // namespace trindle::platform
