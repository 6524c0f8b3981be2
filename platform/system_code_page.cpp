#include "platform/system_code_page.h"

#include "platform/iconv_code_page_converter.h"
#include "platform/icu_code_page_converter.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace trindle::platform {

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
    return QByteArray(codeSet);
}

bool IsUtf8(const QByteArray& codeSet) {
    const QByteArray name = codeSet.toUpper();
    return name == "UTF-8" || name == "UTF8";
}

} // namespace trindle::platform
