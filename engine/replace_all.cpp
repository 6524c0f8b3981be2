#include "engine/replace_all.h"

#include "engine/new_string.h"
#include "engine/replace_in_pieces.h"
#include "engine/string_builder.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace trindle::engine::detail {

QString ReplaceAll(QStringView text, UnitSearcher& searcher, QStringView replacement) {
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    const auto* r = reinterpret_cast<const char16_t*>(replacement.utf16());
    const qsizetype n = text.size();
    const qsizetype m = searcher.Length();
    qsizetype at = searcher.Find(text, 0);
    if (at < 0)
        return CopyOf(text);
    // Sized for the text when the result cannot be longer; it grows as needed otherwise.
    StringBuilder out(replacement.size() <= m ? n : n + n / 8);
    qsizetype pos = 0;
    while (at >= 0) {
        out.Append(s + pos, at - pos);
        out.Append(r, replacement.size());
        pos = at + m;
        at = searcher.Find(text, pos);
    }
    out.Append(s + pos, n - pos);
    return out.Take();
}

namespace {

// The UTF-16 units of a replace in pieces. A scan sees the text up to the end of the last
// occurrence it may find and a unit past it, so that a surrogate pair there is folded as it is in
// the whole text.
class Utf16Pieces {
public:
    using Unit = char16_t;
    using Searcher = UnitSearcher;

    Utf16Pieces(QStringView text, QStringView find, CompareMode mode, QStringView replacement)
        : text_(text), find_(find), replacement_(replacement), mode_(mode) {}

    std::unique_ptr<UnitSearcher> NewSearcher() const { return std::make_unique<UnitSearcher>(find_, mode_); }
    QStringView Bound(std::int64_t limit) const {
        return text_.first(std::min<qsizetype>(text_.size(), qsizetype(limit) + find_.size()));
    }
    std::int64_t Find(UnitSearcher& searcher, QStringView bound, std::int64_t pos) const {
        return searcher.Find(bound, qsizetype(pos));
    }
    std::int64_t Size() const { return text_.size(); }
    std::int64_t FindSize() const { return find_.size(); }
    std::int64_t ReplacementSize() const { return replacement_.size(); }
    const char16_t* Units() const { return reinterpret_cast<const char16_t*>(text_.utf16()); }
    const char16_t* ReplacementUnits() const {
        return reinterpret_cast<const char16_t*>(replacement_.utf16());
    }

private:
    QStringView text_;
    QStringView find_;
    QStringView replacement_;
    CompareMode mode_;
};

} // namespace

QString ReplaceAllInPieces(QStringView text, QStringView find, CompareMode mode, QStringView replacement,
                           int pieces) {
    const Utf16Pieces units(text, find, mode, replacement);
    PiecesToReplace<Utf16Pieces> plan(units, pieces);
    if (plan.Occurrences() == 0)
        return CopyOf(text);
    QString result = NewString(qsizetype(plan.ResultSize()));
    plan.Write(reinterpret_cast<char16_t*>(result.data()));
    return result;
}

} // namespace trindle::engine::detail
