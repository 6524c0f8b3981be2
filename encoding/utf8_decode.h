// UTF-8 to UTF-16 that keeps every character. Qt's own decoders (QString::fromUtf8, and through it
// QMimeData::text() and the X11 clipboard) take a byte order mark at the very start for a signature
// and drop it; in Trindle's texts U+FEFF is a character like any other, wherever it stands.
#pragma once

#include <QByteArrayView>
#include <QMimeData>
#include <QString>

namespace trindle::platform {

// `bytes` decoded whole: a leading EF BB BF is U+FEFF, invalid sequences are U+FFFD. A large text is
// decoded in pieces on several cores, into a string of exactly its length.
QString DecodeUtf8(QByteArrayView bytes);

// Whether `data` holds plain text, either target counted (QMimeData::hasText() sees only the one
// without a charset).
bool MimeHasText(const QMimeData& data);

// The plain text of `data` with a leading U+FEFF kept: the UTF-8 bytes themselves where another
// program offers them ("text/plain;charset=utf-8"), otherwise Qt's own text(). Empty when `data` holds
// no text.
QString MimeText(const QMimeData& data);

} // namespace trindle::platform
