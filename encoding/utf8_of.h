// The program's UTF-16 text in UTF-8, the panes' own form. A large text is converted in pieces on
// several cores at once (utf8_in_pieces.h).
#pragma once

#include <QByteArray>
#include <QStringView>

namespace trindle::platform {

// `text` in UTF-8, as QStringView::toUtf8 gives it.
QByteArray Utf8Of(QStringView text);

} // namespace trindle::platform
