// ReverseText with the number of pieces chosen by the caller: the tests set it, so that they can put
// the hard cases at the cuts of texts of any size and hold the result against one piece.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace trindle::engine::detail {

// The text cut into at most `pieces` parts where the mirror splits it into independent parts, each
// part mirrored into its place on a thread of its own; one piece is the mirror of the whole text.
std::optional<QString> ReverseTextInPieces(QStringView text, int pieces);

// Where the pieces begin, from 0 up to the text's size at the end: each cut at its nominal place
// (the size times k / pieces) or a little after it, at the first place between two characters that
// each stand alone, other than inside a CR LF pair; a cut with no such place near it is left out.
std::vector<qsizetype> ReverseCuts(QStringView text, int pieces);

} // namespace trindle::engine::detail
