#include "platform/cached_clipboard.h"

#include "platform/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace trindle::platform {

CachedClipboard::CachedClipboard(Clipboard& inner, QClipboard::Mode mode) : inner_(inner) {
    if (QClipboard* board = QGuiApplication::clipboard())
        watch_ = QObject::connect(board, &QClipboard::changed, [this, mode](QClipboard::Mode changed) {
            if (changed == mode)
                Forget();
        });
}

CachedClipboard& CachedClipboard::System(QClipboard::Mode mode) {
    // Made on first use, once the application exists, and kept to the end of the process.
    if (mode == QClipboard::Selection) {
        static auto* selection = new QtClipboard(QClipboard::Selection);
        static auto* cache = new CachedClipboard(*selection, QClipboard::Selection);
        return *cache;
    }
    static auto* clipboard = new QtClipboard(QClipboard::Clipboard);
    static auto* cache = new CachedClipboard(*clipboard, QClipboard::Clipboard);
    return *cache;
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
