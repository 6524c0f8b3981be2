// One left-to-right pass that copies a text into a new string with every occurrence that a searcher
// finds replaced; occurrences never overlap (the scan resumes right after each one).
#pragma once

#include "engine/unit_searcher.h"

#include <QString>
#include <QStringView>

namespace trindle::engine::detail {

QString ReplaceAll(QStringView text, UnitSearcher& searcher, QStringView replacement);

} // namespace trindle::engine::detail
