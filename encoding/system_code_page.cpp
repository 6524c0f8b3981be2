#include "encoding/system_code_page.h"

#include "encoding/iconv_code_page_converter.h"
#include "encoding/icu_code_page_converter.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <iterator>
#include <langinfo.h>

namespace trindle::platform {

namespace {

// The spellings of Shift_JIS that locales report as their code set.
bool IsShiftJis(const QByteArray& codeSet) {
    static const char* const names[] = {"SHIFT_JIS", "SJIS", "SHIFT-JIS"};
    const QByteArray name = codeSet.toUpper();
    return std::any_of(std::begin(names), std::end(names), [&](const char* known) { return name == known; });
}

} // namespace

std::unique_ptr<CodePageConverter> SystemCodePageConverter() {
    const QByteArray name = SystemCodePageName();
    if (!IsUtf8(name)) {
        try {
            return std::make_unique<IconvCodePageConverter>(name);
        } catch (const CodePageError&) {
        }
    }
    return std::make_unique<IcuCodePageConverter>(QByteArrayLiteral("UTF-8"));
}

QByteArray SystemCodePageName() {
    return CodePageNameFor(std::setlocale(LC_CTYPE, nullptr), nl_langinfo(CODESET));
}

QByteArray CodePageNameFor(const char* localeName, const char* codeSet) {
    // The C locale reports ASCII, but text files on this system are UTF-8 by convention; reading
    // them as ASCII would turn every non-ASCII byte into U+FFFD.
    if (!localeName || std::strcmp(localeName, "C") == 0 || std::strcmp(localeName, "POSIX") == 0)
        return QByteArrayLiteral("UTF-8");
    if (!codeSet || !*codeSet)
        return QByteArrayLiteral("UTF-8");
    // Japanese text files are written on Windows, in Windows-31J: plain Shift_JIS plus the NEC and
    // IBM extensions (circled numbers, Roman numerals, ㈱, 髙, 﨑) and its own forms of ～∥－￠￡￢.
    // The C library's SHIFT_JIS has none of them, so a file from Windows would lose them at the
    // first save. Its CP932 reads all of them, and writes every character that SHIFT_JIS can hold
    // to the bytes SHIFT_JIS writes, so no file that was read and written alike before changes.
    if (IsShiftJis(QByteArray(codeSet)))
        return QByteArrayLiteral("CP932");
    return QByteArray(codeSet);
}

bool IsUtf8(const QByteArray& codeSet) {
    const QByteArray name = codeSet.toUpper();
    return name == "UTF-8" || name == "UTF8";
}

} // namespace trindle::platform
