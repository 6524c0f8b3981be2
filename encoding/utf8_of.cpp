/*
 * Chooses direct or piecewise UTF-8 conversion by length.
 */
#include "encoding/utf8_of.h"

#include "encoding/utf8_in_pieces.h"

namespace trindle::platform {

QByteArray Utf8Of(QStringView text) {
    if (text.size() < kUtf8InPiecesFrom)
        return text.toUtf8();
    Utf8InPieces pieces(text, false);
    // Without Start(), Take() does the writing itself.
    return pieces.Take();
}

} // namespace trindle::platform
