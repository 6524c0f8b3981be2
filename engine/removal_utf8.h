// The removal recipes on a text's UTF-8 as it lies in a buffer, for a text that is kept as UTF-8:
// no decoding to UTF-16 before and no encoding after. The result is byte for byte the UTF-8 of what
// EvaluateRecipe gives on the same text's UTF-16, or the caller is told to take that way instead.
#pragma once

#include "engine/text_engine.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace trindle::engine {

// Well-formed UTF-8 in a buffer that also holds bytes which are not part of the text: `skips`, their
// positions in ascending order, each one byte that stands between two characters (line feeds that a
// display puts into long lines, say).
struct Utf8Text {
    const char* bytes = nullptr;
    std::int64_t size = 0;
    std::span<const std::int64_t> skips;
};

struct Utf8Removal {
    QByteArray bytes;              // the result's UTF-8, skips left out
    std::int64_t removedUnits = 0; // UTF-16 units of the text that the removal took out
};

struct Utf8RecipeOutcome {
    // False: this recipe or this text cannot be done on the bytes exactly; nothing was asked.
    bool done = false;
    // As EvaluateRecipe: std::nullopt when there is no result (nothing to do, or not Yes).
    std::optional<Utf8Removal> result;
};

// EvaluateRecipe on the text `text` spells: the pre-test, the question (through `confirm`, only when
// the text holds a CR LF pair), then the removal. Done on the bytes when every target is one
// character (one-byte targets and at most one longer one, removed in a single pass, since removing
// one character never makes another), or the recipe's one target is a pair of two different ASCII
// characters whose first is never directly before a skip.
Utf8RecipeOutcome EvaluateRecipeUtf8(const RemovalRecipe& recipe, const Utf8Text& text,
                                     const std::function<bool(QStringView question)>& confirm);

namespace detail {

// The removal alone with the number of pieces chosen by the caller (tests put the hard cases at the
// cuts); std::nullopt where EvaluateRecipeUtf8 would not be done.
std::optional<Utf8Removal> RemoveUtf8InPieces(std::span<const QString> targets, const Utf8Text& text,
                                              int pieces);

} // namespace detail
} // namespace trindle::engine
