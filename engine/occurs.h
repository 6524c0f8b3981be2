// Whether a string occurs in a text, compared unit by unit: the test behind the recipes'
// pre-tests and questions and the choice of reverse's placeholder.
#pragma once

#include <QStringView>

namespace trindle::engine::detail {

bool Occurs(QStringView text, QStringView s);

// The same, with the text searched in `pieces` pieces at once (one: the whole text in one search);
// Occurs chooses the count by the text's size.
bool OccursInPieces(QStringView text, QStringView s, int pieces);

} // namespace trindle::engine::detail
