// The one bound on a pane's undo history: a store above this many UTF-16 units (old or new text)
// keeps no undo step, so that the history never holds more than a bounded copy of a replaced text.
#pragma once

#include <cstdint>

namespace trindle::platform {

inline constexpr std::int64_t kUndoLimitUnits = 32LL * 1024 * 1024;

} // namespace trindle::platform
