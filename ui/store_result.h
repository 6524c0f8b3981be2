// Storing a command's result in a pane with as little memory beside it as can be.
#pragma once

#include <QString>

namespace trindle::platform {
class ExactTextEdit;
} // namespace trindle::platform

namespace trindle::ui {

// Stores `result` in `pane`: converted to UTF-8 (on several cores for a large text), the result
// itself freed, and the bytes stored as they are, so that the result, its UTF-8 and the pane's new
// buffer are never all held at once. A result holding a lone surrogate, which UTF-8 cannot spell,
// is stored as it is.
void StoreResult(platform::ExactTextEdit& pane, QString result);

} // namespace trindle::ui
