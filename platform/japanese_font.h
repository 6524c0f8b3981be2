// The program's Japanese monospace font: "ＭＳ ゴシック" where it is installed, else the first
// Japanese monospace font present.
#pragma once

#include <QFont>

namespace trindle::platform {

// The families asked for, in order.
inline constexpr const char16_t* kJapaneseMonospaceFamilies[] = {
    u"ＭＳ ゴシック",
    u"MS Gothic",
    u"Noto Sans Mono CJK JP",
    u"IPAGothic",
};

QFont JapaneseMonospaceFont(qreal pointSize);

} // namespace trindle::platform
