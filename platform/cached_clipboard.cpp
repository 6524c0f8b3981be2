#include "platform/cached_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace trindle::platform {

CachedClipboard::CachedClipboard(Clipboard& inner) : inner_(inner) {
    if (QClipboard* board = QGuiApplication::clipboard())
        watch_ = QObject::connect(board, &QClipboard::dataChanged, [this] { Forget(); });
}

CachedClipboard::~CachedClipboard() { QObject::disconnect(watch_); }

void CachedClipboard::Clear() {
    known_.reset();
    inner_.Clear();
    if (watch_)
        known_ = QString();
}

void CachedClipboard::SetText(const QString& text) {
    known_.reset();
    inner_.SetText(text);
    if (watch_)
        known_ = text;
}

QString CachedClipboard::Text() {
    if (known_)
        return *known_;
    QString text = inner_.Text();
    // A failed read throws past this line, so only an answer is remembered.
    if (watch_)
        known_ = text;
    return text;
}

} // namespace trindle::platform
