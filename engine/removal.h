// RemoveChars with the number of pieces chosen by the caller: the tests set it, so that they can put
// the hard cases at the cuts of texts of any size and hold the result against one piece.
#pragma once

#include <QString>
#include <QStringView>

#include <span>

namespace trindle::engine::detail {

// The text cut into `pieces` pieces for each pass of one- and two-unit targets, the pieces compacted
// at once, each on a thread of its own; one piece is the single pass over the whole text.
QString RemoveCharsInPieces(QStringView text, std::span<const QStringView> targets, int pieces);

} // namespace trindle::engine::detail
