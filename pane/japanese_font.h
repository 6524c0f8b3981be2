// The interface fonts. Each asks for the Windows family first and falls back to a Japanese font
// that Debian ships, so the layout keeps its proportions wherever it runs.
#pragma once

#include <QFont>

namespace trindle::platform {

// The families asked for, in order.
inline constexpr const char16_t* kGothicFamilies[] = {
    u"ＭＳ ゴシック",
    u"MS Gothic",
    u"IPAGothic",
    u"Noto Sans Mono CJK JP",
};
inline constexpr const char16_t* kPGothicFamilies[] = {
    u"ＭＳ Ｐゴシック",
    u"MS PGothic",
    u"IPAPGothic",
    u"Noto Sans CJK JP",
};

// "ＭＳ ゴシック": monospaced Gothic.
QFont GothicFont(int pointSize);
// "ＭＳ Ｐゴシック": proportional Gothic.
QFont PGothicFont(int pointSize);
// The same font with its first installed family as its only family, for widgets (Scintilla) that
// take one family name rather than a list.
QFont InstalledFamily(QFont font);
// The panes' font: the monospaced Gothic that is installed, else the system's fixed font.
QFont JapaneseMonospaceFont(qreal pointSize);

} // namespace trindle::platform
