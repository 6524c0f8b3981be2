// The plan of a store, the replacement of a document's whole text, made before anything changes:
// the bytes it writes (converted here, or on other cores while the document makes room), their
// display breaks, whether it keeps an undo step, and the most memory it may take at its peak, which
// the document asks for before its first change. It also says where a large text's insertion steps
// end. It reads the rows' planner and nothing of the editor.
#pragma once

#include "encoding/utf8_in_pieces.h"

#include <QByteArray>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace trindle::platform {

class RowKeeper;

// A store refused for its size.
struct StoreTooLong : std::length_error {
    StoreTooLong() : std::length_error("the text is longer than a document holds") {}
};

// What a store writes and what it may cost.
struct PlannedStore {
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

class StorePlanner {
public:
    // A large text goes into the emptied document in steps of about this many bytes.
    static constexpr std::int64_t kInsertStep = std::int64_t(16) << 20;
    // Steps end just past a huge page's boundary, so that giving a step's pages back splits none.
    static constexpr std::uintptr_t kStepAlign = std::uintptr_t(2) << 20;

    // `rows`: how the document wraps its lines; `mostBytes`: the most bytes a document holds.
    StorePlanner(const RowKeeper& rows, std::int64_t mostBytes) : rows_(rows), mostBytes_(mostBytes) {}

    // Plans the store of `text` over a document of `oldBytes` bytes holding `oldUnits` UTF-16 units.
    // Throws StoreTooLong where the text would pass the most bytes, std::bad_alloc where converting
    // it runs out of memory.
    void PlanText(QStringView text, std::int64_t oldBytes, std::int64_t oldUnits, PlannedStore& plan) const;
    // The same for well-formed UTF-8 of `units` UTF-16 units, which goes in as it is.
    void PlanBytes(QByteArray utf8, std::int64_t units, std::int64_t oldBytes, std::int64_t oldUnits,
                   PlannedStore& plan) const;

    // What replacing the whole text with one of `size` UTF-8 bytes may take from the heap at its
    // peak, beyond what the document holds now. `lines` and `longest` (the bytes of the longest
    // line, its line end included, or a bound on them) are the new text's.
    static std::size_t PeakBytes(std::int64_t size, std::int64_t lines, std::int64_t longest,
                                 std::int64_t oldBytes, bool keepUndo);
    // The room to leave in a stored text's buffer beyond its `bytes`.
    static std::int64_t KeyRoom(std::int64_t bytes);
    // Where the insertion steps of `size` bytes at `bytes` end, in order; the last is the text's end.
    static std::vector<std::int64_t> StepEnds(const char* bytes, std::int64_t size);

private:
    void CheckFits(std::int64_t bytes) const;
    void ConvertText(QStringView text, PlannedStore& plan) const;
    void Measure(PlannedStore& plan) const;

    const RowKeeper& rows_;
    const std::int64_t mostBytes_;
};

} // namespace trindle::platform
