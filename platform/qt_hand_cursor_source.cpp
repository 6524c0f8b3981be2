/*
 * Wraps Qt's pointing-hand cursor, so the returned optional always holds a value.
 */
#include "platform/qt_hand_cursor_source.h"

namespace trindle::platform {

std::optional<QCursor> QtHandCursorSource::HandCursor() { return QCursor(Qt::PointingHandCursor); }

} // namespace trindle::platform
