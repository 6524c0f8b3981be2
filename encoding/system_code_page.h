// The system code page: the code set of the character-type locale, converted exactly as the C
// library converts it.
#pragma once

#include "encoding/code_page_converter.h"

#include <QByteArray>

#include <memory>

namespace trindle::platform {

// The converter for the system code page. UTF-8 goes through ICU (the same mapping as the C
// library's, faster, and one U+FFFD per maximal bad sequence); every other code set through the
// C library's own converter (iconv), whose tables are the system's. UTF-8 when the C library
// knows no converter for the locale's code set. Call it after the program has taken its locale
// from the environment (QCoreApplication does so).
std::unique_ptr<CodePageConverter> SystemCodePageConverter();

// The system code page's name: the code set of the current LC_CTYPE locale, a C or POSIX locale
// counting as UTF-8 and a Shift_JIS locale (any spelling) as Windows-31J, the C library's "CP932".
QByteArray SystemCodePageName();

// The same rule on given values: a locale name and the code set it reports.
QByteArray CodePageNameFor(const char* localeName, const char* codeSet);

// Whether a code set name is UTF-8, in any of the C library's spellings.
bool IsUtf8(const QByteArray& codeSet);

} // namespace trindle::platform
