#include "platform/japanese_font.h"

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

} // namespace trindle::platform
