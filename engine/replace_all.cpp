#include "engine/replace_all.h"

#include "engine/string_builder.h"

namespace trindle::engine::detail {

QString ReplaceAll(QStringView text, UnitSearcher& searcher, QStringView replacement) {
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    const auto* r = reinterpret_cast<const char16_t*>(replacement.utf16());
    const qsizetype n = text.size();
    const qsizetype m = searcher.length();
    qsizetype at = searcher.find(text, 0);
    if (at < 0)
        return CopyOf(text);
    // Sized for the text when the result cannot be longer; it grows as needed otherwise.
    StringBuilder out(replacement.size() <= m ? n : n + n / 8);
    qsizetype pos = 0;
    while (at >= 0) {
        out.append(s + pos, at - pos);
        out.append(r, replacement.size());
        pos = at + m;
        at = searcher.find(text, pos);
    }
    out.append(s + pos, n - pos);
    return out.take();
}

} // namespace trindle::engine::detail
