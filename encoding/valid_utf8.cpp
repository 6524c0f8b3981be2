#include "encoding/valid_utf8.h"

#include "encoding/utf8_of.h"
#include "engine/parallel_pieces.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace trindle::platform {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The first character start at or after `at`, or -1 where more than three continuation bytes
// follow one another, which no well-formed text has.
std::int64_t CharacterStart(const char* bytes, std::int64_t size, std::int64_t at) {
    for (int step = 0; step < 4 && at < size; ++step, ++at) {
        if (!IsContinuation(static_cast<unsigned char>(bytes[at]))) {
            return at;
        }
    }
    return at >= size ? size : -1;
}

} // namespace

// Runs of ASCII go eight bytes at a time; every other character is checked against the ranges of
// well-formed UTF-8: the second byte after E0, ED, F0 and F4 is narrower than 80..BF, which keeps
// out overlong forms, surrogates and code points above U+10FFFF.
std::int64_t ValidUtf8Units(const char* bytes, std::int64_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::int64_t units = 0;
    std::int64_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if ((word & kHighBits) == 0) {
                i += 8;
                units += 8;
                continue;
            }
        }
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            ++units;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return -1;
        }
        if (size - i < length || p[i + 1] < low || p[i + 1] > high) {
            return -1;
        }
        for (int k = 2; k < length; ++k) {
            if (!IsContinuation(p[i + k])) {
                return -1;
            }
        }
        i += length;
        units += length == 4 ? 2 : 1;
    }
    return units;
}

// Pieces start at a character start, so each holds whole characters when the bytes are well-formed;
// a character cut by a piece's end shows as a sequence cut short.
std::optional<ValidUtf8> ValidUtf8::Check(QByteArray bytes) {
    const char* data = bytes.constData();
    const std::int64_t size = bytes.size();
    const int pieces = engine::PiecesFor(size);
    std::vector<std::int64_t> starts(static_cast<std::size_t>(pieces) + 1);
    starts[static_cast<std::size_t>(pieces)] = size;
    for (int piece = 1; piece < pieces; ++piece) {
        starts[std::size_t(piece)] = CharacterStart(data, size, size * piece / pieces);
        if (starts[std::size_t(piece)] < 0) {
            return std::nullopt;
        }
    }
    std::vector<std::int64_t> units(static_cast<std::size_t>(pieces), 0);
    engine::ForEachPiece(pieces, [&](int piece) {
        const auto p = std::size_t(piece);
        units[p] = ValidUtf8Units(data + starts[p], starts[p + 1] - starts[p]);
    });
    if (std::find(units.begin(), units.end(), -1) != units.end()) {
        return std::nullopt;
    }
    std::int64_t total = 0;
    for (const std::int64_t count : units) {
        total += count;
    }
    return ValidUtf8(std::move(bytes), total);
}

std::optional<ValidUtf8> ValidUtf8::Of(QStringView text) {
    if (text.size() < kUtf8InPiecesFrom) {
        if (!text.isValidUtf16()) {
            return std::nullopt;
        }
        return ValidUtf8(text.toUtf8(), text.size());
    }
    Utf8InPieces pieces(text, false);
    if (!pieces.Exact()) {
        return std::nullopt;
    }
    return ValidUtf8(pieces.Take(), text.size());
}

} // namespace trindle::platform
