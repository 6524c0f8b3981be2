// Maps between Scintilla's byte positions and the UTF-16 positions the program uses, for one
// editor. Scintilla keeps a UTF-16 line index (the units before each line start), so a mapping is a
// line look-up plus a count within one line; the count runs from the line start or from the last
// position mapped on that line, whichever is nearer behind, so that walking within a long paragraph
// does not rescan it from its start, and inside a line of megabytes from the nearest checkpoint
// behind (every 64 KB of the line). The remembered position and the checkpoints is only trusted while the
// document is at its save point (see Remember).
#pragma once

#include <cstdint>
#include <vector>

class QsciScintillaBase;

namespace trindle::platform {

class Utf16Positions {
public:
    explicit Utf16Positions(const QsciScintillaBase& editor) : editor_(editor) {}

    // Builds Scintilla's UTF-16 line index for the current document (once per document).
    void Attach();

    // Scintilla's UTF-16 line index goes wrong when a deletion joins a CR to the LF after it (undoing
    // a character typed between the two does it): the line ended by the pair keeps one unit too
    // many. This counts the lines around `bytePos` and builds the index afresh when they disagree
    // with it; true when it did.
    bool RepairAround(std::int64_t bytePos);

    // Forgets what was remembered; call after every change of the text.
    void Invalidate() {
        anchor_.valid = false;
        ++generation_;
    }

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

    // Where a count within a line may start: a byte position and the units before it.
    struct Start {
        std::int64_t byte = 0;
        std::int64_t unit = 0;
    };
    // The units before every kCheckpointBytes-th byte of one long line, built on its first use
    // after a change: a mapping inside a line of many megabytes then counts at most that far.
    struct Checkpoints {
        bool valid = false;
        std::uint64_t generation = 0;
        std::int64_t line = -1;
        std::int64_t lineStart = 0;
        std::vector<std::int64_t> units; // units[k]: units in [lineStart, lineStart + k * kCheckpointBytes)
    };
    static constexpr std::int64_t kCheckpointBytes = 64 * 1024;
    static constexpr std::int64_t kLongLineBytes = 1024 * 1024;

    const Checkpoints* CheckpointsFor(std::int64_t line, std::int64_t lineStart, std::int64_t lineEnd) const;
    long Sci(unsigned int msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
    const char* Range(std::int64_t from, std::int64_t size) const;
    bool AtSavePoint() const;
    void Remember(std::int64_t line, std::int64_t bytePos, std::int64_t unitPos) const;

    const QsciScintillaBase& editor_;
    mutable Anchor anchor_;
    mutable Checkpoints checkpoints_;
    std::uint64_t generation_ = 0;
};

} // namespace trindle::platform
