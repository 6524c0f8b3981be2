// Bytes known to be well-formed UTF-8, with their UTF-16 length. A UTF-8 file whose bytes are all
// well-formed decodes to exactly the characters its bytes spell, so the panes, which keep their text
// as UTF-8, can take those bytes as they are instead of decoding them to UTF-16 and encoding them
// back. Only Check() makes one, so a holder of a ValidUtf8 never has to look at its bytes again.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>

namespace trindle::platform {

class ValidUtf8 {
public:
    // `bytes` when every one of them belongs to a well-formed UTF-8 character (no overlong form, no
    // surrogate, nothing above U+10FFFF, no sequence cut short), else std::nullopt. A leading
    // EF BB BF is the character U+FEFF like any other. A large buffer is checked in pieces on
    // several cores.
    static std::optional<ValidUtf8> Check(QByteArray bytes);
    // `text` in UTF-8 (a large one converted on several cores), or std::nullopt when it holds a lone
    // surrogate, which UTF-8 cannot spell.
    static std::optional<ValidUtf8> Of(QStringView text);

    const QByteArray& Bytes() const { return bytes_; }
    // The bytes themselves, for a holder that is done with the rest.
    QByteArray TakeBytes() && { return std::move(bytes_); }
    // The UTF-16 units of the text the bytes spell.
    std::int64_t Units() const { return units_; }

private:
    // A pane's well-formed bytes with whole characters taken out are well-formed too.
    friend class PaneUtf8;
    ValidUtf8(QByteArray bytes, std::int64_t units) : bytes_(std::move(bytes)), units_(units) {}

    QByteArray bytes_;
    std::int64_t units_ = 0;
};

// The UTF-16 units of `size` bytes when they are well-formed UTF-8, else -1. One thread.
std::int64_t ValidUtf8Units(const char* bytes, std::int64_t size);

} // namespace trindle::platform
