#include "platform/qt_clipboard.h"

#include "encoding/utf8_decode.h"
#include "platform/service_error.h"
#include "platform/xcb_selection_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include <algorithm>

namespace trindle::platform {

namespace {

QClipboard& Board() {
    QClipboard* board = QGuiApplication::clipboard();
    if (!board)
        throw ServiceError("no clipboard");
    return *board;
}

} // namespace

void QtClipboard::Clear() { Board().clear(mode_); }

void QtClipboard::SetText(const QString& text) {
    QClipboard& board = Board();
    board.setText(text, mode_);
    // While we own the clipboard, mimeData() is the data we just gave it (no copy, no round trip
    // for the text); anything else means the system did not take it.
    const QMimeData* data = board.mimeData(mode_);
    if (!data || !data->hasText() || data->text() != text)
        throw ServiceError("the clipboard did not take the text");
}

QString QtClipboard::Text() {
    QClipboard& board = Board();
    // Another program's X selection is read over our own connection, where its UTF-8 bytes arrive
    // as sent; Qt's reading would drop a leading U+FEFF. Our own data we read from Qt, which holds it.
    const bool ours = mode_ == QClipboard::Selection ? board.ownsSelection() : board.ownsClipboard();
    if (XcbSelectionReader* reader = ours ? nullptr : XcbSelectionReader::ForApplication()) {
        const XcbSelectionReader::Result read =
            reader->Read(mode_ == QClipboard::Selection ? XcbSelectionReader::Selection::Primary
                                                        : XcbSelectionReader::Selection::Clipboard);
        switch (read.outcome) {
        case XcbSelectionReader::Outcome::Text:
            return read.text;
        case XcbSelectionReader::Outcome::NoAnswer:
            // One timeout is all an owner that does not answer costs: asking again through Qt would
            // wait as long once more.
            return {};
        case XcbSelectionReader::Outcome::Refused:
        case XcbSelectionReader::Outcome::Unavailable:
            // Text in another form (or none): Qt's reading knows the older targets.
            break;
        }
    }
    const QMimeData* data = board.mimeData(mode_);
    if (!data)
        return {};
    // One look at the formats, not hasText(): on X11 every look asks the owner again while it has
    // not answered, and hasText() looks twice (for text and for URLs), so an owner that does not
    // answer would cost two clipboard timeouts instead of one.
    const QStringList formats = data->formats();
    const bool holdsText = std::any_of(formats.begin(), formats.end(), [](const QString& format) {
        return format == u"text/plain" || format.startsWith(u"text/plain;");
    });
    if (!holdsText)
        return {};
    return MimeText(*data);
}

} // namespace trindle::platform
