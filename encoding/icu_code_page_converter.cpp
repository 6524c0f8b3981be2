#include "encoding/icu_code_page_converter.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <memory>

namespace trindle::platform {

namespace {

// Output buffer of one encoding step: large enough that the per-call overhead vanishes, small enough
// that saving never holds a second copy of a large text.
constexpr qsizetype EncodeChunkBytes = qsizetype(1) << 20;

// ICU refuses a call whose source or target spans more than 2^30 units or 2^31 bytes, so larger
// texts and files go through it in stretches of this many units or bytes.
constexpr qsizetype MaxStretch = qsizetype(1) << 28;

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr OpenConverter(const QByteArray& codePage) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(codePage.constData(), &status));
    if (U_FAILURE(status) || !converter)
        throw CodePageError("unknown code page " + codePage.toStdString());
    return converter;
}

// Every byte sequence the code page does not define, and one cut short at the end, reads as U+FFFD.
// (ICU's own substitution gives U+001A for a single bad byte in some code pages.)
void ReplaceWithReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                     UConverterCallbackReason reason, UErrorCode* status) {
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    static const UChar replacement = 0xFFFD;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

// Every character the code page cannot hold, and every unpaired surrogate, is written as "?".
// (ICU's own substitution silently drops invisible characters such as U+FEFF or U+200B.) The "?"
// goes through the converter itself, so a code page with shift states stays consistent.
void WriteQuestionMark(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                       UConverterCallbackReason reason, UErrorCode* status) {
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    static const UChar questionMark = u'?';
    const UChar* source = &questionMark;
    *status = U_ZERO_ERROR;
    ucnv_cbFromUWriteUChars(args, &source, &questionMark + 1, 0, status);
}

} // namespace

IcuCodePageConverter::IcuCodePageConverter(QByteArray codePage) : codePage_(std::move(codePage)) {
    OpenConverter(codePage_);
}

QByteArray IcuCodePageConverter::Name() const { return codePage_; }

QString IcuCodePageConverter::ToText(QByteArrayView bytes, qsizetype maxUnits) const {
    ConverterPtr converter = OpenConverter(codePage_);
    if (bytes.isEmpty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), ReplaceWithReplacementCharacter, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        throw CodePageError("cannot set up the decoder");

    // The code pages Trindle meets give at most one UTF-16 unit per byte, so one allocation of the
    // input's size usually suffices; pages never written are never touched. Code pages that expand
    // further grow the buffer by doubling. One unit more than the limit shows that it was passed.
    const qsizetype ceiling = maxUnits + 1;
    qsizetype capacity = std::clamp<qsizetype>(bytes.size(), 1, ceiling);
    QString text;
    text.resize(capacity);
    const char* source = bytes.data();
    const char* sourceEnd = source + bytes.size();
    qsizetype written = 0;
    for (;;) {
        UChar* start = reinterpret_cast<UChar*>(text.data());
        UChar* target = start + written;
        UChar* targetLimit = start + std::min(capacity, written + MaxStretch);
        const char* sourceLimit = sourceEnd - source > MaxStretch ? source + MaxStretch : sourceEnd;
        const bool last = sourceLimit == sourceEnd;
        status = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &target, targetLimit, &source, sourceLimit, nullptr, last, &status);
        written = target - start;
        if (written > maxUnits)
            throw CodePageError("text too long");
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            if (written < capacity)
                continue; // only this call's stretch of the buffer is full
            if (capacity == ceiling)
                throw CodePageError("text too long");
            capacity = capacity > ceiling / 2 ? ceiling : capacity * 2;
            text.resize(capacity);
            continue;
        }
        if (U_FAILURE(status))
            throw CodePageError("cannot decode");
        if (last)
            break;
    }
    text.resize(written);
    text.squeeze();
    return text;
}

void IcuCodePageConverter::FromText(QStringView text, const ByteSink& sink) const {
    ConverterPtr converter = OpenConverter(codePage_);
    if (text.isEmpty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), WriteQuestionMark, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        throw CodePageError("cannot set up the encoder");

    QByteArray buffer(std::min(EncodeChunkBytes, std::max<qsizetype>(64, text.size() * 4)),
                      Qt::Uninitialized);
    const UChar* source = reinterpret_cast<const UChar*>(text.utf16());
    const UChar* sourceEnd = source + text.size();
    for (;;) {
        char* start = buffer.data();
        char* target = start;
        const UChar* sourceLimit = sourceEnd - source > MaxStretch ? source + MaxStretch : sourceEnd;
        const bool last = sourceLimit == sourceEnd;
        status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter.get(), &target, start + buffer.size(), &source, sourceLimit, nullptr, last,
                         &status);
        if (target != start)
            sink(QByteArrayView(start, target - start));
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(status))
            throw CodePageError("cannot encode");
        if (last)
            break;
    }
}

} // namespace trindle::platform
