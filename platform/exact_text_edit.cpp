// First cut: exact store and read by length; the full set-up (paste, drop, display, undo rule,
// UTF-16 selection index) follows.
#include "platform/exact_text_edit.h"

#include <QByteArray>
#include <QKeyEvent>
#include <QMouseEvent>

namespace trindle::platform {

ExactTextEdit::ExactTextEdit(QWidget* parent) : QsciScintilla(parent) {
    setUtf8(true);
    setContextMenuPolicy(Qt::NoContextMenu);
}

QString ExactTextEdit::Text() const {
    const auto length = SendScintilla(SCI_GETLENGTH);
    const auto* bytes = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QString::fromUtf8(bytes, length);
}

qint32 ExactTextEdit::TextLength() const { return qint32(Text().size()); }

void ExactTextEdit::StoreText(QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_SETTARGETRANGE, 0UL, SendScintilla(SCI_GETLENGTH));
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.constData());
    SendScintilla(SCI_ENDUNDOACTION);
    emit changed();
}

qint32 ExactTextEdit::SelStart() const { return 0; }
qint32 ExactTextEdit::SelLength() const { return 0; }
QString ExactTextEdit::SelText() const { return {}; }
void ExactTextEdit::SetSelection(qint32, qint32) {}
qint32 ExactTextEdit::LineCount() const { return qint32(SendScintilla(SCI_GETLINECOUNT)); }
void ExactTextEdit::SetKeyDownHandler(KeyDownHandler) {}

} // namespace trindle::platform
