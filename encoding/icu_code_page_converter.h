// The code page converter over ICU's converters, which give exact control over what happens to
// unmappable characters, invalid bytes and a cut-off sequence at the end of a file. ICU's tables
// are its own, not the system's (its "SHIFT_JIS" is not the C library's): the system code page
// uses it for UTF-8 only (system_code_page.h).
#pragma once

#include "encoding/code_page_converter.h"

namespace trindle::platform {

class IcuCodePageConverter : public CodePageConverter {
public:
    // A converter for the named code page, in any spelling ICU accepts ("windows-31j", "EUC-JP",
    // "UTF-8"). Throws CodePageError when ICU knows no such code page.
    explicit IcuCodePageConverter(QByteArray codePage);

    QByteArray Name() const override;
    QString ToText(QByteArrayView bytes, qsizetype maxUnits = MaxTextUnits) const override;
    void FromText(QStringView text, const ByteSink& sink) const override;
    using CodePageConverter::FromText;

private:
    QByteArray codePage_;
};

} // namespace trindle::platform
