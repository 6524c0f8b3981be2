#include "encoding/iconv_code_page_converter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <iterator>
#include <memory>
#include <vector>

// The C library's wide characters are UCS-4 code points, its converters' own internal form: a
// conversion between a code set and WCHAR_T is one step, with no intermediate buffer.
static_assert(sizeof(wchar_t) == 4, "wchar_t must hold a Unicode code point");
#ifndef __STDC_ISO_10646__
#error "wchar_t must be UCS-4"
#endif

namespace trindle::platform {

namespace {

// Output buffer of one encoding step, as for the other converters: large enough that the per-call
// overhead vanishes, small enough that saving never holds a second copy of a large text.
constexpr qsizetype EncodeChunkBytes = qsizetype(1) << 20;

// Code points converted per step, in both directions.
constexpr std::size_t WideChunk = 16384;

class Descriptor {
public:
    Descriptor(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (valid())
            ::iconv_close(cd_);
    }
    bool valid() const { return cd_ != iconv_t(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

constexpr bool Failed(std::size_t result) { return result == std::size_t(-1); }

// Multi-byte code sets whose converters turn every character into its bytes on its own, with no
// shift state and no character held back to join the next one (as BIG5-HKSCS does). Their
// converters search a table for every character (EUC-JP's takes some 50 ns), so a text in them
// is encoded by asking the converter once for each character the text holds.
bool EncodesCharacterByCharacter(const QByteArray& codeSet) {
    static const char* const names[] = {"SHIFT_JIS", "SJIS",   "CP932",   "EUC-JP", "EUC-KR",
                                        "EUC-TW",    "GB2312", "GB18030", "GBK",    "BIG5"};
    const QByteArray name = codeSet.toUpper();
    return std::any_of(std::begin(names), std::end(names), [&](const char* known) { return name == known; });
}

} // namespace

IconvCodePageConverter::IconvCodePageConverter(QByteArray codeSet) : codeSet_(std::move(codeSet)) {
    if (!Descriptor("WCHAR_T", codeSet_.constData()).valid() ||
        !Descriptor(codeSet_.constData(), "WCHAR_T").valid())
        throw CodePageError("unknown code set " + codeSet_.toStdString());
}

QByteArray IconvCodePageConverter::Name() const { return codeSet_; }

QString IconvCodePageConverter::ToText(QByteArrayView bytes, qsizetype maxUnits) const {
    const Descriptor decoder("WCHAR_T", codeSet_.constData());
    if (!decoder.valid())
        throw CodePageError("cannot set up the decoder");
    if (bytes.isEmpty())
        return {};

    // Most code sets give at most one UTF-16 unit per byte, so one allocation of the input's size
    // usually suffices; pages never written are never touched. Others grow the buffer by doubling.
    // One unit more than the limit shows that it was passed.
    const qsizetype ceiling = maxUnits + 1;
    qsizetype capacity = std::clamp<qsizetype>(bytes.size(), 1, ceiling);
    QString text;
    text.resize(capacity);
    qsizetype written = 0;

    const auto append = [&](const wchar_t* from, const wchar_t* to) {
        const qsizetype most = written + 2 * (to - from);
        if (most > capacity && capacity < ceiling) {
            capacity = std::min(ceiling, std::max(most, capacity > ceiling / 2 ? ceiling : capacity * 2));
            text.resize(capacity);
        }
        char16_t* units = reinterpret_cast<char16_t*>(text.data());
        if (most <= maxUnits) {
            // The usual case: the whole step fits, whatever it holds.
            for (; from != to; ++from) {
                const char32_t code = char32_t(*from);
                if (code < 0x10000) {
                    units[written++] = char16_t(code);
                } else {
                    units[written++] = QChar::highSurrogate(code);
                    units[written++] = QChar::lowSurrogate(code);
                }
            }
            return;
        }
        for (; from != to; ++from) {
            const char32_t code = char32_t(*from);
            const qsizetype size = code >= 0x10000 ? 2 : 1;
            if (written + size > maxUnits)
                throw CodePageError("text too long");
            if (size == 1) {
                units[written++] = char16_t(code);
            } else {
                units[written++] = QChar::highSurrogate(code);
                units[written++] = QChar::lowSurrogate(code);
            }
        }
    };
    static const wchar_t replacement = 0xFFFD;

    std::unique_ptr<wchar_t[]> wide(new wchar_t[WideChunk]);
    char* source = const_cast<char*>(bytes.data());
    std::size_t sourceLeft = std::size_t(bytes.size());
    for (;;) {
        char* target = reinterpret_cast<char*>(wide.get());
        std::size_t targetLeft = WideChunk * sizeof(wchar_t);
        const std::size_t result = ::iconv(decoder.get(), &source, &sourceLeft, &target, &targetLeft);
        const int error = errno;
        append(wide.get(), reinterpret_cast<wchar_t*>(target));
        if (!Failed(result))
            break;
        if (error == E2BIG)
            continue;
        if (error == EILSEQ) {
            // A byte the system cannot decode here: one U+FFFD, and decoding goes on after it.
            append(&replacement, &replacement + 1);
            ++source;
            --sourceLeft;
            continue;
        }
        if (error == EINVAL) {
            // The whole input is given at once, so an incomplete sequence is one cut off at the end.
            append(&replacement, &replacement + 1);
            break;
        }
        throw CodePageError("cannot decode");
    }
    // A code set with shift states may hold a character back until the end.
    char* target = reinterpret_cast<char*>(wide.get());
    std::size_t targetLeft = WideChunk * sizeof(wchar_t);
    if (!Failed(::iconv(decoder.get(), nullptr, nullptr, &target, &targetLeft)))
        append(wide.get(), reinterpret_cast<wchar_t*>(target));
    text.resize(written);
    text.squeeze();
    return text;
}

void IconvCodePageConverter::FromText(QStringView text, const ByteSink& sink) const {
    const Descriptor encoder(codeSet_.constData(), "WCHAR_T");
    if (!encoder.valid())
        throw CodePageError("cannot set up the encoder");
    if (text.isEmpty())
        return;

    QByteArray buffer(std::min(EncodeChunkBytes, std::max<qsizetype>(64, text.size() * 4)),
                      Qt::Uninitialized);
    char* target = buffer.data();
    std::size_t targetLeft = std::size_t(buffer.size());
    const auto flush = [&] {
        if (target != buffer.data())
            sink(QByteArrayView(buffer.data(), target - buffer.data()));
        target = buffer.data();
        targetLeft = std::size_t(buffer.size());
    };
    // Runs `count` code points through the encoder; those it cannot encode become "?".
    const auto encode = [&](wchar_t* from, std::size_t count) {
        wchar_t questionMark = L'?';
        char* source = reinterpret_cast<char*>(from);
        std::size_t sourceLeft = count * sizeof(wchar_t);
        while (sourceLeft > 0) {
            if (!Failed(::iconv(encoder.get(), &source, &sourceLeft, &target, &targetLeft)))
                break;
            if (errno == E2BIG) {
                flush();
                continue;
            }
            if (errno != EILSEQ && errno != EINVAL)
                throw CodePageError("cannot encode");
            for (;;) {
                char* mark = reinterpret_cast<char*>(&questionMark);
                std::size_t markLeft = sizeof(wchar_t);
                if (!Failed(::iconv(encoder.get(), &mark, &markLeft, &target, &targetLeft)))
                    break;
                if (errno != E2BIG)
                    throw CodePageError("the code set has no question mark");
                flush();
            }
            source += sizeof(wchar_t);
            sourceLeft -= sizeof(wchar_t);
        }
    };

    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    const auto codeAt = [&](qsizetype& i) {
        const char16_t unit = units[i];
        if (!QChar::isSurrogate(unit))
            return char32_t(unit);
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]))
            return QChar::surrogateToUcs4(unit, units[++i]);
        return char32_t(u'?'); // an unpaired surrogate is no character at all
    };

    // (A short text is not worth the table.)
    if (size >= 4096 && EncodesCharacterByCharacter(codeSet_)) {
        // The bytes of each character of the Basic Multilingual Plane, asked of the converter the
        // first time the character comes; the rest go to the converter every time.
        struct Bytes {
            quint8 size = 0; // 0: not asked yet
            char bytes[7];
        };
        std::vector<Bytes> known(0x10000);
        for (qsizetype i = 0; i < size; ++i) {
            wchar_t code = wchar_t(codeAt(i));
            if (code >= 0x10000) {
                encode(&code, 1);
                continue;
            }
            Bytes& entry = known[std::size_t(code)];
            if (entry.size == 0) {
                if (targetLeft < 16)
                    flush();
                char* start = target;
                encode(&code, 1);
                entry.size = quint8(std::min<std::ptrdiff_t>(target - start, sizeof entry.bytes));
                std::memcpy(entry.bytes, start, entry.size);
                if (entry.size == 0 || target - start > std::ptrdiff_t(sizeof entry.bytes))
                    entry.size = 0; // nothing to keep (or too long): ask again next time
                continue;
            }
            if (targetLeft < entry.size)
                flush();
            std::memcpy(target, entry.bytes, entry.size);
            target += entry.size;
            targetLeft -= entry.size;
        }
    } else {
        std::array<wchar_t, WideChunk> wide;
        std::size_t filled = 0;
        for (qsizetype i = 0; i < size; ++i) {
            wide[filled++] = wchar_t(codeAt(i));
            if (filled == wide.size()) {
                encode(wide.data(), filled);
                filled = 0;
            }
        }
        encode(wide.data(), filled);
    }
    // The closing shift sequence, where the code set has one.
    while (Failed(::iconv(encoder.get(), nullptr, nullptr, &target, &targetLeft))) {
        if (errno != E2BIG)
            throw CodePageError("cannot encode");
        flush();
    }
    flush();
}

} // namespace trindle::platform
