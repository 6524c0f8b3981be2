// The code page converter over ICU's converters, which give exact control over what happens to
// unmappable characters, invalid bytes and a cut-off sequence at the end of a file.
#pragma once

#include "platform/code_page_converter.h"

#include <memory>

namespace trindle::platform {

class IcuCodePageConverter : public CodePageConverter {
public:
    // A converter for the named code page, in any spelling ICU accepts ("windows-31j", "EUC-JP",
    // "UTF-8"). Throws CodePageError when ICU knows no such code page.
    explicit IcuCodePageConverter(QByteArray codePage);

    // The converter for the system code page (SystemCodePageName); UTF-8 when ICU does not know it.
    static std::unique_ptr<IcuCodePageConverter> ForSystem();

    // The system code page: the code set of the current LC_CTYPE locale, a C or POSIX locale
    // counting as UTF-8. Call it after the program has taken its locale from the environment
    // (QCoreApplication does so).
    static QByteArray SystemCodePageName();

    // The same rule on given values: a locale name and the code set it reports.
    static QByteArray CodePageNameFor(const char* localeName, const char* codeSet);

    QByteArray Name() const override;
    QString ToText(QByteArrayView bytes, qsizetype maxUnits = MaxTextUnits) const override;
    void FromText(QStringView text, const ByteSink& sink) const override;
    using CodePageConverter::FromText;

private:
    QByteArray codePage_;
};

} // namespace trindle::platform
