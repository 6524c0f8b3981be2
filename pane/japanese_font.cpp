/*
 * Turns ordered family lists into fonts and, for the panes, narrows the list to the first family
 * the font database has, ignoring case.
 */
#include "pane/japanese_font.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <span>

namespace trindle::platform {

namespace {

// `families` must hold at least one name, as the first also becomes the font's main family.
QFont FontOf(std::span<const char16_t* const> families, int pointSize) {
    QStringList names;
    for (const char16_t* family : families)
        names << QString::fromUtf16(family);
    QFont font(names.front(), pointSize);
    font.setFamilies(names);
    return font;
}

} // namespace

QFont GothicFont(int pointSize) { return FontOf(kGothicFamilies, pointSize); }

QFont PGothicFont(int pointSize) { return FontOf(kPGothicFamilies, pointSize); }

QFont InstalledFamily(QFont font) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : font.families()) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            font.setFamilies({family});
            font.setFamily(family);
            return font;
        }
    }
    return font;
}

QFont JapaneseMonospaceFont(qreal pointSize) {
    QFont font = InstalledFamily(GothicFont(9));
    // A match leaves one family; with none installed all four come back, so more than one means no
    // match.
    if (font.families().size() > 1)
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Set after the fallback, so the system font takes this size too; it replaces the 9 above.
    font.setPointSizeF(pointSize);
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace trindle::platform
