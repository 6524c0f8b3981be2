// Whether a string occurs in a text, compared unit by unit: the test behind the recipes'
// pre-tests and questions and the choice of reverse's placeholder.
#pragma once

#include <QStringView>

namespace trindle::engine::detail {

bool Occurs(QStringView text, QStringView s);

} // namespace trindle::engine::detail
