#include "encoding/valid_utf8.h"

#include "encoding/utf8_in_pieces.h"
#include "engine/parallel_pieces.h"
#include "engine/utf8_bytes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace trindle::platform {

namespace {

using engine::utf8::IsContinuation;

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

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
        const engine::utf8::Lead sequence = engine::utf8::LeadOf(lead);
        const int length = sequence.length;
        if (length == 0 || size - i < length || p[i + 1] < sequence.low || p[i + 1] > sequence.high)
            return -1;
        for (int k = 2; k < length; ++k) {
            if (!IsContinuation(p[i + k]))
                return -1;
        }
        i += length;
        units += length == 4 ? 2 : 1;
    }
    return units;
}

// Pieces start at a character start, so each holds whole characters when the bytes are well-formed;
// a character cut by a piece's end shows as a sequence cut short. A fourth continuation byte in a
// row, where no start is found, is ill-formed already.
std::optional<ValidUtf8> ValidUtf8::Check(QByteArray bytes) {
    const char* data = bytes.constData();
    const std::int64_t size = bytes.size();
    const int pieces = engine::PiecesFor(size);
    std::vector<std::int64_t> starts(static_cast<std::size_t>(pieces) + 1);
    starts[static_cast<std::size_t>(pieces)] = size;
    for (int piece = 1; piece < pieces; ++piece) {
        starts[std::size_t(piece)] = engine::utf8::CharacterStart(data, size, size * piece / pieces);
        if (starts[std::size_t(piece)] < size && IsContinuation(data[starts[std::size_t(piece)]]))
            return std::nullopt;
    }
    std::vector<std::int64_t> units(static_cast<std::size_t>(pieces), 0);
    engine::ForEachPiece(pieces, [&](int piece) {
        const auto p = std::size_t(piece);
        units[p] = ValidUtf8Units(data + starts[p], starts[p + 1] - starts[p]);
    });
    if (std::find(units.begin(), units.end(), -1) != units.end())
        return std::nullopt;
    std::int64_t total = 0;
    for (const std::int64_t count : units)
        total += count;
    return ValidUtf8(std::move(bytes), total);
}

std::optional<ValidUtf8> ValidUtf8::Of(QStringView text) {
    if (text.size() < kUtf8InPiecesFrom) {
        if (!text.isValidUtf16())
            return std::nullopt;
        return ValidUtf8(text.toUtf8(), text.size());
    }
    Utf8InPieces pieces(text, false);
    if (!pieces.Exact())
        return std::nullopt;
    return ValidUtf8(pieces.Take(), text.size());
}

} // namespace trindle::platform
