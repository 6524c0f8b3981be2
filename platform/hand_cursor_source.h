// The system's hand cursor. Its Qt implementation is in qt_hand_cursor_source.h.
#pragma once

#include <QCursor>

#include <optional>

namespace trindle::platform {

class HandCursorSource {
public:
    virtual ~HandCursorSource() = default;
    // The system's hand cursor; nothing when it could not be made.
    virtual std::optional<QCursor> HandCursor() = 0;
};

} // namespace trindle::platform
