// Replace on a text's UTF-8 as it lies in a buffer, for a text that is kept as UTF-8: no decoding to
// UTF-16 before and no encoding after. Exact comparison only: a well-formed find text occurs in a
// well-formed text at exactly the characters where its bytes occur in the text's bytes, so the
// result is byte for byte the UTF-8 of what ReplaceEvery gives in exact mode on the same text's
// UTF-16, left to right and without overlaps as there.
#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string_view>

namespace trindle::engine {

// A find text and its replacement as UTF-8, with their lengths in UTF-16 units.
struct Utf8FindReplace {
    QByteArray find;
    QByteArray replacement;
    std::int64_t findUnits = 0;
    std::int64_t replacementUnits = 0;

    // std::nullopt when `find` is empty or either text holds a lone surrogate, which UTF-8 cannot
    // spell (those take the UTF-16 way).
    static std::optional<Utf8FindReplace> Of(QStringView find, QStringView replacement);
};

struct Utf8Replacement {
    QByteArray bytes;            // the result's UTF-8
    std::int64_t addedUnits = 0; // the result's UTF-16 units less the text's (negative when shorter)
};

// Whether FindFrom(text, find, 1, CompareMode::Exact) finds an occurrence on the UTF-16 that the
// well-formed UTF-8 `text` spells: an occurrence at a position that the 32-bit result cannot hold
// counts as none there, and so here.
bool OccursInUtf8(std::string_view text, const Utf8FindReplace& texts);

// Every non-overlapping occurrence of the find text in the well-formed UTF-8 `text`, left to right,
// replaced; a large text is done in pieces on several cores. Throws std::bad_alloc when the result
// cannot be allocated.
Utf8Replacement ReplaceEveryUtf8(std::string_view text, const Utf8FindReplace& texts);

namespace detail {

// The same with the number of pieces chosen by the caller (tests put occurrences at the cuts).
Utf8Replacement ReplaceUtf8InPieces(std::string_view text, const Utf8FindReplace& texts, int pieces);

} // namespace detail
} // namespace trindle::engine
