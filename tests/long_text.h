// A long text made of one piece, for tests whose texts must be large enough to be cut into pieces
// or rows.
#pragma once

#include <QString>

// `piece` repeated until the text holds at least `units` UTF-16 units.
inline QString LongText(const QString& piece, qsizetype units) {
    QString out;
    while (out.size() < units)
        out += piece;
    return out;
}
