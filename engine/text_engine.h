// The text engine: the string work behind Trindle's commands, as pure functions on UTF-16 text.
// Nothing here touches a window, the clipboard or a file. Sizes and positions are UTF-16 code units.
#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace trindle::engine {

// Exact compares code unit by code unit. IgnoreCase compares both texts after simple case folding
// (one code point to one, so positions stay aligned): Latin, Greek, Cyrillic, full-width Latin and the
// other cased scripts match their other case; with a Turkish or Azerbaijani system locale, I pairs
// with ı and İ with i. Width and kana stay distinct.
enum class CompareMode { Exact, IgnoreCase };

// The text with every occurrence of each target removed, target after target, each in one
// left-to-right pass (units that meet after a removal are not scanned again).
QString RemoveChars(QStringView text, std::span<const QStringView> targets);

// Code units left once every CR LF pair is removed.
qint32 CountChars(QStringView text);

// The text mirrored by user-perceived character (a CR LF pair stays CR LF); std::nullopt is the
// refusal for a text that holds all six line-break placeholder candidates.
std::optional<QString> ReverseText(QStringView text);

// 1-based position of the first occurrence of `find` at `start` or later; 0 when there is none.
// A start below 1 counts as 1; an empty find text finds nothing.
qint32 FindFrom(QStringView text, QStringView find, qint32 start, CompareMode mode);

// Every non-overlapping occurrence of `find`, left to right, replaced by `replacement`.
QString ReplaceEvery(QStringView text, QStringView find, QStringView replacement, CompareMode mode);

enum class CleanupCommand { RemoveSpaces, RemoveCrLf, RemoveCr, RemoveLf, RemoveBackspaces, RemoveTabs };

struct RemovalRecipe {
    std::vector<QString> targets; // removed in this order
    std::vector<QString> preTest; // empty: no pre-test
    QString confirmation;         // empty: no question
};

const RemovalRecipe& RecipeFor(CleanupCommand command);

// Pre-test, then the question (asked through `confirm` only when the text holds a CR LF pair), then the
// removal. std::nullopt: no result (nothing to do, or the answer was not Yes).
std::optional<QString> EvaluateRecipe(const RemovalRecipe& recipe, QStringView text,
                                      const std::function<bool(QStringView question)>& confirm);

} // namespace trindle::engine
