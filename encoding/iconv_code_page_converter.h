// The code page converter over the C library's own converters (iconv), so that text files are read
// and written exactly as the system reads and writes its code set: every character the system
// can encode comes out as the system writes it, every byte sequence it can decode as it reads it.
#pragma once

#include "encoding/code_page_converter.h"

namespace trindle::platform {

class IconvCodePageConverter : public CodePageConverter {
public:
    // A converter for a code set as the C library names it ("CP932", "EUC-JP", "ISO-8859-15", mostly
    // the names nl_langinfo(CODESET) gives). Throws CodePageError when iconv knows no such code set.
    explicit IconvCodePageConverter(QByteArray codeSet);

    QByteArray Name() const override;
    // Bytes the system cannot decode read as one U+FFFD each, and the rest of the text goes on
    // with the next byte; a sequence cut short by the end reads as one U+FFFD.
    QString ToText(QByteArrayView bytes, qsizetype maxUnits = MaxTextUnits) const override;
    // Characters the system cannot encode, and unpaired surrogates, are written as "?", through
    // the converter, so a code set with shift states stays consistent.
    void FromText(QStringView text, const ByteSink& sink) const override;
    using CodePageConverter::FromText;

private:
    QByteArray codeSet_;
};

} // namespace trindle::platform
