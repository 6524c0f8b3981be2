// Find and replace-all over one searcher each: exact or ignore-case, linear in the text.
#include "engine/parallel_pieces.h"
#include "engine/replace_all.h"
#include "engine/text_engine.h"
#include "engine/unit_searcher.h"

#include <limits>

namespace trindle::engine {

qint32 FindFrom(QStringView text, QStringView find, qint32 start, CompareMode mode) {
    if (find.isEmpty())
        return 0;
    const qsizetype from = qsizetype(std::max<qint32>(start, 1)) - 1;
    if (from >= text.size())
        return 0;
    detail::UnitSearcher searcher(find, mode);
    const qsizetype at = searcher.Find(text, from);
    // A position that the 32-bit result cannot hold counts as not found.
    if (at < 0 || at >= std::numeric_limits<qint32>::max())
        return 0;
    return qint32(at + 1);
}

QString ReplaceEvery(QStringView text, QStringView find, QStringView replacement, CompareMode mode) {
    if (find.isEmpty())
        return text.toString();
    const int pieces = PiecesFor(text.size());
    if (pieces > 1)
        return detail::ReplaceAllInPieces(text, find, mode, replacement, pieces);
    detail::UnitSearcher searcher(find, mode);
    return detail::ReplaceAll(text, searcher, replacement);
}

} // namespace trindle::engine
