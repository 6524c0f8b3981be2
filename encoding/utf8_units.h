// Counting UTF-16 code units in UTF-8 text without decoding it. The panes keep their text as UTF-8
// (Scintilla's buffer) while every position the program deals in is a UTF-16 unit, so these two
// scans sit under every selection and length query; they run eight bytes at a time.
#pragma once

#include <cstdint>

namespace trindle::platform {

// The UTF-16 length of `size` bytes of valid UTF-8: one unit per character, two for a character of
// four bytes (a surrogate pair).
std::int64_t Utf16UnitsIn(const char* bytes, std::int64_t size);

// How far to go into `size` bytes of valid UTF-8 to pass `units` UTF-16 units: the byte offset of
// the first character boundary at which at least `units` units lie behind, or `size` when the bytes
// hold fewer. A count that ends between the two halves of a surrogate pair stops before the pair
// when `roundUp` is false and after it when true. `passed` (optional) receives the units behind the
// returned offset. Bytes may start inside a character: its remaining continuation bytes are stepped
// over as already counted.
std::int64_t Utf8OffsetOfUnits(const char* bytes, std::int64_t size, std::int64_t units, bool roundUp,
                               std::int64_t* passed = nullptr);

// The number of CR LF pairs (bytes 0x0D 0x0A) in `size` bytes, 32 bytes a step where the processor
// has AVX2.
std::int64_t CrLfPairsIn(const char* bytes, std::int64_t size);

// The lines of `size` bytes as Scintilla counts them (CR LF, a lone CR and a lone LF each end one; a
// text without line ends is one line) and the bytes of the longest, its line end included. One pass,
// 32 bytes a step where the processor has AVX2.
struct LineEnds {
    std::int64_t lines = 1;
    std::int64_t longest = 0;
};
LineEnds LineEndsIn(const char* bytes, std::int64_t size);

} // namespace trindle::platform
