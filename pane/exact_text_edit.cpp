// The exact text widget itself: a plain widget whose Scintilla view fills it and takes its focus,
// and whose members pass each call on to the view.
#include "pane/exact_text_edit.h"

#include "pane/exact_text_view.h"

#include <QAccessible>
#include <QPointer>
#include <QResizeEvent>

namespace trindle::platform {

ExactTextEdit::ExactTextEdit(QWidget* parent) : QWidget(parent), view_(new ExactTextView(*this)) {
    // Focus, Tab order and a label's access key land on the view, as on the widget itself. Qt moves
    // a widget in the tab order together with its focus proxy and the proxy's children that take
    // focus; the view's viewport passes its focus on to the view, and so takes the view's policy, so
    // that it moves along and is never a stop of its own elsewhere in the order.
    setFocusPolicy(view_->focusPolicy());
    view_->viewport()->setFocusPolicy(view_->focusPolicy());
    setFocusProxy(view_);
    view_->setGeometry(rect());
    connect(view_, &ExactTextView::changed, this, &ExactTextEdit::changed);
    connect(view_, &ExactTextView::mouseUp, this, &ExactTextEdit::mouseUp);
    connect(view_, &ExactTextView::menuKeyPressed, this, &ExactTextEdit::menuKeyPressed);
}

// The view goes first, while the widget it asks for its role and X selection is still whole.
ExactTextEdit::~ExactTextEdit() { delete view_; }

QString ExactTextEdit::Text() const { return view_->Text(); }
qint32 ExactTextEdit::TextLength() const { return view_->TextLength(); }
qint32 ExactTextEdit::CountChars() const { return view_->CountChars(); }
// A change handler may delete the widget (a dialog that closes on a change), so the note is made only
// when the widget is still there.
void ExactTextEdit::StoreText(QStringView text) {
    const QPointer<ExactTextEdit> self(this);
    view_->StoreText(text);
    if (self)
        NoteWellFormed();
}

void ExactTextEdit::StoreUtf8(ValidUtf8 text) {
    const QPointer<ExactTextEdit> self(this);
    view_->StoreUtf8(std::move(text));
    if (self)
        NoteWellFormed();
}

void ExactTextEdit::MarkRevertPoint() { view_->MarkRevertPoint(); }
bool ExactTextEdit::RevertToMark() { return view_->RevertToMark(); }
qint32 ExactTextEdit::SelStart() const { return view_->SelStart(); }
qint32 ExactTextEdit::SelLength() const { return view_->SelLength(); }
QString ExactTextEdit::SelText() const { return view_->SelText(); }
void ExactTextEdit::SetSelection(qint32 start, qint32 length) { view_->SetSelection(start, length); }
void ExactTextEdit::ReplaceSelection(QStringView text) { view_->ReplaceSelection(text); }
qint32 ExactTextEdit::LineCount() const { return view_->LineCount(); }
void ExactTextEdit::setFont(const QFont& font) { view_->setFont(font); }
void ExactTextEdit::WrapAtWidth() { view_->WrapAtWidth(); }

void ExactTextEdit::setAccessibleName(const QString& name) {
    QWidget::setAccessibleName(name);
    QAccessibleEvent event(view_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void ExactTextEdit::setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy) {
    view_->setHorizontalScrollBarPolicy(policy);
}

void ExactTextEdit::setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy) {
    view_->setVerticalScrollBarPolicy(policy);
}

void ExactTextEdit::SetKeyDownHandler(KeyDownHandler handler) {
    view_->SetKeyDownHandler(std::move(handler));
}

void ExactTextEdit::copy() { view_->copy(); }
void ExactTextEdit::cut() { view_->cut(); }
void ExactTextEdit::paste() { view_->paste(); }
void ExactTextEdit::undo() { view_->undo(); }
void ExactTextEdit::redo() { view_->redo(); }
void ExactTextEdit::clear() { view_->clear(); }

QSize ExactTextEdit::sizeHint() const { return view_->sizeHint(); }
QSize ExactTextEdit::minimumSizeHint() const { return view_->minimumSizeHint(); }

void ExactTextEdit::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    view_->setGeometry(rect());
    view_->FitRowsToWidth();
}

} // namespace trindle::platform
