#include "platform/japanese_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace trindle::platform {

namespace {

QFont FontOf(const QStringList& families, int pointSize) {
    QFont font(families.front(), pointSize);
    font.setFamilies(families);
    return font;
}

} // namespace

QFont GothicFont(int pointSize) {
    return FontOf({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                   QStringLiteral("Noto Sans Mono CJK JP")},
                  pointSize);
}

QFont PGothicFont(int pointSize) {
    return FontOf(
        {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")},
        pointSize);
}

QFont InstalledFamily(QFont font) {
    const QStringList families = font.families();
    for (const QString& family : families) {
        if (QFontDatabase::hasFamily(family)) {
            font.setFamilies({family});
            font.setFamily(family);
            return font;
        }
    }
    return font;
}

} // namespace trindle::platform
