// The hand cursor through Qt.
#pragma once

#include "platform/hand_cursor_source.h"

namespace trindle::platform {

class QtHandCursorSource : public HandCursorSource {
public:
    std::optional<QCursor> HandCursor() override;
};

} // namespace trindle::platform
