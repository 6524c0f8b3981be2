// The interface fonts. Each asks for the Windows family first and falls back to a Japanese font
// that Debian ships, so the layout keeps its proportions wherever it runs.
#pragma once

#include <QFont>

namespace trindle::platform {

// "ＭＳ ゴシック": monospaced Gothic (IPAGothic, Noto Sans Mono CJK JP).
QFont GothicFont(int pointSize);
// "ＭＳ Ｐゴシック": proportional Gothic (IPAPGothic, Noto Sans CJK JP).
QFont PGothicFont(int pointSize);
// The same font with its first installed family as its only family, for widgets (Scintilla) that
// take one family name rather than a list.
QFont InstalledFamily(QFont font);

} // namespace trindle::platform
