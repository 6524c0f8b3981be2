#include "platform/utf8_decode.h"

#include <QStringDecoder>
#include <QStringList>

namespace trindle::platform {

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

} // namespace

QString DecodeUtf8(QByteArrayView bytes) {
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
