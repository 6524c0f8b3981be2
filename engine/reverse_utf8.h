// Reverse on a text's UTF-8 as it lies in a buffer, for a text that is kept as UTF-8: no decoding to
// UTF-16 before and no encoding after. Done where every character stands alone (the characters of
// the vector mirror: ASCII and Latin, CJK punctuation, kana, ideographs, full-width forms), where
// the mirror by character is the mirror by user-perceived character; any other text is left to
// ReverseText.
#pragma once

#include "engine/removal_utf8.h"

#include <QByteArray>

#include <optional>

namespace trindle::engine {

struct Utf8ReverseOutcome {
    // False: the text holds a character that may join a neighbour, or skips; nothing was decided.
    bool done = false;
    // As ReverseText: the mirrored text's UTF-8, or std::nullopt for the refusal of a text that holds
    // all six line-break placeholder candidates.
    std::optional<QByteArray> result;
};

// `text` must have no skips (a placeholder candidate could span one); with any it is not done.
Utf8ReverseOutcome ReverseUtf8(const Utf8Text& text);

namespace detail {

// The same with the number of pieces chosen by the caller.
Utf8ReverseOutcome ReverseUtf8InPieces(const Utf8Text& text, int pieces);

} // namespace detail
} // namespace trindle::engine
