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
        if (Valid())
            ::iconv_close(cd_);
    }
    bool Valid() const { return cd_ != iconv_t(-1); }
    iconv_t Get() const { return cd_; }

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

// The code point at units[i], a surrogate pair's moving `i` to its second unit; an unpaired
// surrogate is no character at all and reads as "?".
inline char32_t CodeAt(const char16_t* units, qsizetype size, qsizetype& i) {
    const char16_t unit = units[i];
    if (!QChar::isSurrogate(unit))
        return char32_t(unit);
    if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]))
        return QChar::surrogateToUcs4(unit, units[++i]);
    return char32_t(u'?');
}

// The UTF-16 of a decoded text, one allocation of the input's size at first: most code sets give
// at most one UTF-16 unit per byte, so that usually suffices, and pages never written are never
// touched. Others grow the buffer by doubling. One unit more than the limit shows that it was
// passed.
class Utf16Output {
public:
    Utf16Output(qsizetype inputSize, qsizetype maxUnits)
        : maxUnits_(maxUnits), ceiling_(maxUnits + 1),
          capacity_(std::clamp<qsizetype>(inputSize, 1, ceiling_)) {
        text_.resize(capacity_);
    }

    // Appends the code points [from, to).
    void Append(const wchar_t* from, const wchar_t* to) {
        const qsizetype most = written_ + 2 * (to - from);
        if (most > capacity_ && capacity_ < ceiling_) {
            capacity_ =
                std::min(ceiling_, std::max(most, capacity_ > ceiling_ / 2 ? ceiling_ : capacity_ * 2));
            text_.resize(capacity_);
        }
        char16_t* units = reinterpret_cast<char16_t*>(text_.data());
        if (most <= maxUnits_) {
            // The usual case: the whole step fits, whatever it holds.
            for (; from != to; ++from)
                Put(units, char32_t(*from));
            return;
        }
        for (; from != to; ++from) {
            const char32_t code = char32_t(*from);
            if (written_ + (code >= 0x10000 ? 2 : 1) > maxUnits_)
                throw CodePageError("text too long");
            Put(units, code);
        }
    }

    QString Take() {
        text_.resize(written_);
        text_.squeeze();
        return std::move(text_);
    }

private:
    void Put(char16_t* units, char32_t code) {
        if (code < 0x10000) {
            units[written_++] = char16_t(code);
        } else {
            units[written_++] = QChar::highSurrogate(code);
            units[written_++] = QChar::lowSurrogate(code);
        }
    }

    const qsizetype maxUnits_;
    const qsizetype ceiling_;
    qsizetype capacity_;
    QString text_;
    qsizetype written_ = 0;
};

// The bytes of an encoded text, handed to the sink a buffer at a time, and the encoder that makes
// them.
class ByteOutput {
public:
    ByteOutput(iconv_t encoder, qsizetype textUnits, const CodePageConverter::ByteSink& sink)
        : encoder_(encoder), sink_(sink),
          buffer_(std::min(EncodeChunkBytes, std::max<qsizetype>(64, textUnits * 4)), Qt::Uninitialized),
          target_(buffer_.data()), targetLeft_(std::size_t(buffer_.size())) {}

    void Flush() {
        if (target_ != buffer_.data())
            sink_(QByteArrayView(buffer_.data(), target_ - buffer_.data()));
        target_ = buffer_.data();
        targetLeft_ = std::size_t(buffer_.size());
    }

    // Runs `count` code points through the encoder; those it cannot encode become "?".
    void Encode(wchar_t* from, std::size_t count) {
        wchar_t questionMark = L'?';
        char* source = reinterpret_cast<char*>(from);
        std::size_t sourceLeft = count * sizeof(wchar_t);
        while (sourceLeft > 0) {
            if (!Failed(::iconv(encoder_, &source, &sourceLeft, &target_, &targetLeft_)))
                break;
            if (errno == E2BIG) {
                Flush();
                continue;
            }
            if (errno != EILSEQ && errno != EINVAL)
                throw CodePageError("cannot encode");
            for (;;) {
                char* mark = reinterpret_cast<char*>(&questionMark);
                std::size_t markLeft = sizeof(wchar_t);
                if (!Failed(::iconv(encoder_, &mark, &markLeft, &target_, &targetLeft_)))
                    break;
                if (errno != E2BIG)
                    throw CodePageError("the code set has no question mark");
                Flush();
            }
            source += sizeof(wchar_t);
            sourceLeft -= sizeof(wchar_t);
        }
    }

    // Encodes units[0, size) through `known`, the bytes of each character of the Basic Multilingual
    // Plane, asked of the converter the first time the character comes; the rest go to the converter
    // every time. The loop keeps the buffer's place in locals: it runs once for each character.
    template <typename Known> void EncodeThroughTable(const char16_t* units, qsizetype size, Known& known) {
        char* to = target_;
        std::size_t left = targetLeft_;
        for (qsizetype i = 0; i < size; ++i) {
            wchar_t code = wchar_t(CodeAt(units, size, i));
            if (code < 0x10000) {
                const auto& entry = known[std::size_t(code)];
                if (entry.size != 0) {
                    if (left < entry.size) {
                        target_ = to;
                        Flush();
                        to = target_;
                        left = targetLeft_;
                    }
                    std::memcpy(to, entry.bytes, entry.size);
                    to += entry.size;
                    left -= entry.size;
                    continue;
                }
            }
            target_ = to;
            targetLeft_ = left;
            if (code >= 0x10000)
                Encode(&code, 1);
            else
                AskAndKeep(code, known[std::size_t(code)]);
            to = target_;
            left = targetLeft_;
        }
        target_ = to;
        targetLeft_ = left;
    }

    // The closing shift sequence, where the code set has one, and the last bytes to the sink.
    void Finish() {
        while (Failed(::iconv(encoder_, nullptr, nullptr, &target_, &targetLeft_))) {
            if (errno != E2BIG)
                throw CodePageError("cannot encode");
            Flush();
        }
        Flush();
    }

private:
    // Encodes `code` and keeps its bytes in `entry` for the next time it comes.
    template <typename Entry> void AskAndKeep(wchar_t code, Entry& entry) {
        if (targetLeft_ < 16)
            Flush();
        char* start = target_;
        Encode(&code, 1);
        entry.size = quint8(std::min<std::ptrdiff_t>(target_ - start, sizeof entry.bytes));
        std::memcpy(entry.bytes, start, entry.size);
        if (entry.size == 0 || target_ - start > std::ptrdiff_t(sizeof entry.bytes))
            entry.size = 0; // nothing to keep (or too long): ask again next time
    }

    iconv_t encoder_;
    const CodePageConverter::ByteSink& sink_;
    QByteArray buffer_;
    char* target_;
    std::size_t targetLeft_;
};

} // namespace

IconvCodePageConverter::IconvCodePageConverter(QByteArray codeSet) : codeSet_(std::move(codeSet)) {
    if (!Descriptor("WCHAR_T", codeSet_.constData()).Valid() ||
        !Descriptor(codeSet_.constData(), "WCHAR_T").Valid()) {
        throw CodePageError("unknown code set " + codeSet_.toStdString());
    }
}

QByteArray IconvCodePageConverter::Name() const { return codeSet_; }

QString IconvCodePageConverter::ToText(QByteArrayView bytes, qsizetype maxUnits) const {
    const Descriptor decoder("WCHAR_T", codeSet_.constData());
    if (!decoder.Valid())
        throw CodePageError("cannot set up the decoder");
    if (bytes.isEmpty())
        return {};

    Utf16Output text(bytes.size(), maxUnits);
    static const wchar_t replacement = 0xFFFD;
    std::unique_ptr<wchar_t[]> wide(new wchar_t[WideChunk]);
    char* source = const_cast<char*>(bytes.data());
    std::size_t sourceLeft = std::size_t(bytes.size());
    for (;;) {
        char* target = reinterpret_cast<char*>(wide.get());
        std::size_t targetLeft = WideChunk * sizeof(wchar_t);
        const std::size_t result = ::iconv(decoder.Get(), &source, &sourceLeft, &target, &targetLeft);
        const int error = errno;
        text.Append(wide.get(), reinterpret_cast<wchar_t*>(target));
        if (!Failed(result))
            break;
        if (error == E2BIG)
            continue;
        if (error == EILSEQ) {
            // A byte the system cannot decode here: one U+FFFD, and decoding goes on after it.
            text.Append(&replacement, &replacement + 1);
            ++source;
            --sourceLeft;
            continue;
        }
        if (error == EINVAL) {
            // The whole input is given at once, so an incomplete sequence is one cut off at the end.
            text.Append(&replacement, &replacement + 1);
            break;
        }
        throw CodePageError("cannot decode");
    }
    // A code set with shift states may hold a character back until the end.
    char* target = reinterpret_cast<char*>(wide.get());
    std::size_t targetLeft = WideChunk * sizeof(wchar_t);
    if (!Failed(::iconv(decoder.Get(), nullptr, nullptr, &target, &targetLeft)))
        text.Append(wide.get(), reinterpret_cast<wchar_t*>(target));
    return text.Take();
}

void IconvCodePageConverter::FromText(QStringView text, const ByteSink& sink) const {
    const Descriptor encoder(codeSet_.constData(), "WCHAR_T");
    if (!encoder.Valid())
        throw CodePageError("cannot set up the encoder");
    if (text.isEmpty())
        return;

    ByteOutput out(encoder.Get(), text.size(), sink);
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    // (A short text is not worth the table.)
    if (size >= 4096 && EncodesCharacterByCharacter(codeSet_)) {
        // The bytes of each character of the Basic Multilingual Plane, asked of the converter the
        // first time the character comes; the rest go to the converter every time.
        struct Bytes {
            quint8 size = 0; // 0: not asked yet
            char bytes[7];
        };
        std::vector<Bytes> known(0x10000);
        out.EncodeThroughTable(units, size, known);
    } else {
        std::array<wchar_t, WideChunk> wide;
        std::size_t filled = 0;
        for (qsizetype i = 0; i < size; ++i) {
            wide[filled++] = wchar_t(CodeAt(units, size, i));
            if (filled == wide.size()) {
                out.Encode(wide.data(), filled);
                filled = 0;
            }
        }
        out.Encode(wide.data(), filled);
    }
    out.Finish();
}

} // namespace trindle::platform
