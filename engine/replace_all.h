// One left-to-right pass that copies a text into a new string with every occurrence that a searcher
// finds replaced; occurrences never overlap (the scan resumes right after each one).
#pragma once

#include "engine/text_engine.h"
#include "engine/unit_searcher.h"

#include <QString>
#include <QStringView>

namespace trindle::engine::detail {

QString ReplaceAll(QStringView text, UnitSearcher& searcher, QStringView replacement);

// The same result as ReplaceAll with a searcher for `find` in `mode`, the text cut into `pieces`
// pieces that are searched and written on as many threads. Each piece first counts the occurrences
// that begin in it; a piece whose first occurrence overlaps the last one of the piece before it
// (only a find text that overlaps itself can do that) is counted again from where that one ends, as
// the single pass would; the result is then made at its exact size and every piece writes its part.
QString ReplaceAllInPieces(QStringView text, QStringView find, CompareMode mode, QStringView replacement,
                           int pieces);

} // namespace trindle::engine::detail
