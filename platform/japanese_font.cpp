/*
 * Picks the first listed family that is installed, or else the system's fixed font, and returns it
 * at the asked size.
 */
#include "platform/japanese_font.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace trindle::platform {

QFont JapaneseMonospaceFont(qreal pointSize) {
    const QStringList installed = QFontDatabase::families();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const char16_t* family : kJapaneseMonospaceFamilies) {
        const QString name = QString::fromUtf16(family);
        if (installed.contains(name, Qt::CaseInsensitive)) {
            font = QFont(name);
            break;
        }
    }
    // Set after the loop, since a match replaces the whole font object.
    font.setPointSizeF(pointSize);
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace trindle::platform
