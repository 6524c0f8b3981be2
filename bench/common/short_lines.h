// Text in the shape of ordinary prose files: mixed Japanese and ASCII in lines of 20 to 80
// characters with CR LF, spaces of both widths and a tab in some lines.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace trindle::bench {

// About `bytes` bytes of such lines as UTF-8, ending at a line's end; the same every run.
inline QByteArray ShortLinesUtf8(std::int64_t bytes) {
    const QString pool = QStringLiteral("日本語の文章と全角空白、そして ASCII text words です。　");
    QByteArray block;
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    while (block.size() < (1 << 20)) {
        const std::uint32_t length = 20 + next(61);
        QString line;
        for (std::uint32_t k = 0; k < length; ++k)
            line += next(12) == 0 ? QChar(u'\t') : pool[qsizetype(next(std::uint32_t(pool.size())))];
        block += line.toUtf8();
        block += "\r\n";
    }
    QByteArray text;
    text.reserve(bytes + block.size());
    while (text.size() < bytes)
        text += block;
    return text;
}

} // namespace trindle::bench
