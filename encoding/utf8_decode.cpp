#include "encoding/utf8_decode.h"

#include "encoding/utf8_units.h"
#include "engine/new_string.h"
#include "engine/parallel_pieces.h"
#include "engine/utf8_bytes.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace trindle::platform {

using engine::ForEachPiece;
using engine::PiecesFor;

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The format under which another program offers its text as UTF-8 bytes, as `data` spells it.
QString Utf8Format(const QMimeData& data) {
    const QStringList formats = data.formats();
    for (const QString& format : formats) {
        if (format.compare(u"text/plain;charset=utf-8", Qt::CaseInsensitive) == 0)
            return format;
    }
    return {};
}

// The first character start at or after `at` (a character has at most three continuation bytes),
// or -1 where there is none close by, which only broken UTF-8 has.
std::int64_t CharacterStart(QByteArrayView bytes, std::int64_t at) {
    const std::int64_t start = engine::utf8::CharacterStart(bytes.data(), bytes.size(), at);
    return start < bytes.size() && engine::utf8::IsContinuation(bytes[start]) ? -1 : start;
}

// A large text decoded in pieces on several cores, each piece into its place in the result, which
// the pieces' UTF-16 lengths (counted first, without decoding) give. Pieces start at a character,
// where the decoder of the whole text starts afresh too. Decoding goes in steps of 64 KB, each
// copied into place only where it fits: broken UTF-8 can decode to more units than the count gives,
// and a piece whose units differ from its count gives the text back to the one-piece decoder.
// Bytes [from, to) decoded into [out, end) in steps; false unless they fill it exactly.
bool DecodePiece(QByteArrayView bytes, std::int64_t from, std::int64_t to, QChar* out, QChar* const end) {
    constexpr std::int64_t kStep = 64 * 1024;
    try {
        std::int64_t at = from;
        while (at < to) {
            std::int64_t next = std::min(at + kStep, to);
            next = next < to ? CharacterStart(bytes, next) : next;
            if (next < 0 || next > to)
                return false;
            QByteArrayView step = bytes.sliced(at, next - at);
            at = next;
            // QString::fromUtf8, the fast decoder, takes a mark at the start of what it is given
            // for a signature and drops it; here each step's own marks are written first.
            while (step.startsWith(QByteArrayView(kByteOrderMark, 3))) {
                if (out == end)
                    return false;
                *out++ = QChar(0xFEFF);
                step = step.sliced(3);
            }
            const QString part = QString::fromUtf8(step);
            if (part.size() > end - out)
                return false;
            out = std::copy(part.constBegin(), part.constEnd(), out);
        }
    } catch (...) {
        return false; // out of memory for a step: the one-piece decoder gets the text
    }
    return out == end;
}

std::optional<QString> DecodeInPieces(QByteArrayView bytes) {
    const int pieces = PiecesFor(bytes.size());
    if (pieces < 2)
        return std::nullopt;
    std::vector<std::int64_t> starts(static_cast<std::size_t>(pieces) + 1);
    for (int piece = 0; piece <= pieces; ++piece) {
        starts[std::size_t(piece)] = CharacterStart(bytes, bytes.size() * piece / pieces);
        if (starts[std::size_t(piece)] < 0)
            return std::nullopt;
    }
    std::vector<std::int64_t> offsets(static_cast<std::size_t>(pieces) + 1, 0);
    ForEachPiece(pieces, [&](int piece) {
        const auto p = std::size_t(piece);
        offsets[p + 1] = Utf16UnitsIn(bytes.data() + starts[p], starts[p + 1] - starts[p]);
    });
    for (std::size_t p = 0; p + 1 < offsets.size(); ++p)
        offsets[p + 1] += offsets[p];
    QString text = engine::detail::NewString(offsets.back()); // in huge pages when it is large
    std::vector<char> decoded(static_cast<std::size_t>(pieces), 0);
    QChar* const result = text.data(); // taken once: data() may detach, which no thread should do
    ForEachPiece(pieces, [&](int piece) {
        const auto p = std::size_t(piece);
        decoded[p] =
            DecodePiece(bytes, starts[p], starts[p + 1], result + offsets[p], result + offsets[p + 1]) ? 1
                                                                                                       : 0;
    });
    if (std::find(decoded.begin(), decoded.end(), 0) != decoded.end())
        return std::nullopt;
    return text;
}

} // namespace

QString DecodeUtf8(QByteArrayView bytes) {
    constexpr qsizetype kLarge = 8 * 1024 * 1024;
    if (bytes.size() >= kLarge) {
        if (std::optional<QString> text = DecodeInPieces(bytes))
            return *std::move(text);
    }
    // QString::fromUtf8 is the fast decoder and keeps every character but a mark at the start; the
    // converter that keeps that one too is about 40% slower, so it only decodes texts that need it.
    if (!bytes.startsWith(QByteArrayView(kByteOrderMark, 3)))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text(decoder.requiredSpace(bytes.size()), Qt::Uninitialized);
    const QChar* end = decoder.appendToBuffer(text.data(), bytes);
    text.truncate(end - text.constData());
    return text;
}

bool MimeHasText(const QMimeData& data) { return data.hasText() || !Utf8Format(data).isEmpty(); }

QString MimeText(const QMimeData& data) {
    // Under X11 Qt decodes what another program offers as text with QString::fromUtf8, so the mark
    // is gone from text() and from data("text/plain") alike; only a target that names its charset
    // arrives as the bytes that were sent. (The clipboard and the X selection ask for UTF8_STRING
    // over a connection of their own first: see xcb_selection_reader.h. A drop has no such way.)
    if (const QString format = Utf8Format(data); !format.isEmpty())
        return DecodeUtf8(data.data(format));
    return data.text();
}

} // namespace trindle::platform
