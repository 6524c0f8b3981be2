/*
 * Stores through UTF-8 when the conversion succeeds, otherwise as UTF-16.
 */
#include "ui/store_result.h"

#include "encoding/valid_utf8.h"
#include "pane/exact_text_edit.h"

#include <optional>

namespace trindle::ui {

void StoreResult(platform::ExactTextEdit& pane, QString result) {
    std::optional<platform::ValidUtf8> utf8 = platform::ValidUtf8::Of(result);
    if (!utf8) {
        pane.StoreText(result);
        return;
    }
    // Drops this reference before the store; a copy kept by the caller would hold the buffer
    // alive.
    result = QString();
    pane.StoreUtf8(std::move(*utf8));
}

} // namespace trindle::ui
