#include "engine/occurs.h"

#include "engine/unit_kernels.h"
#include "engine/unit_searcher.h"

namespace trindle::engine::detail {

bool Occurs(QStringView text, QStringView s) {
    const auto* t = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    if (s.size() == 1)
        return Kernels().findUnit(t, n, s[0].unicode(), s[0].unicode()) < n;
    if (s.size() == 2 && s[0] != s[1])
        return Kernels().findPair(t, n, s[0].unicode(), s[1].unicode()) < n;
    UnitSearcher searcher(s, CompareMode::Exact);
    return s.isEmpty() || searcher.find(text, 0) >= 0;
}

} // namespace trindle::engine::detail
