// The exact text widget's input: keys, input-method commits, the clipboard, the X selection and
// drag and drop. Scintilla's own paste and drop rewrite line breaks and its copy stops at the first
// NUL, so every one of these paths goes through the view's ReplaceSelection or SelText instead.
// Attached to the view, which hands it the events it takes over.
#pragma once

#include "platform/exact_text_edit.h"

class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;

namespace trindle::platform {

class ExactTextView;

class ExactInput {
public:
    explicit ExactInput(ExactTextView& view) : view_(view) {}

    // Unbinds the keys of Scintilla's commands that would bypass the exact paths.
    void SetUp();

    using KeyDownHandler = ExactTextEdit::KeyDownHandler;
    void SetKeyDownHandler(KeyDownHandler handler) { keyDownHandler_ = std::move(handler); }

    void KeyPress(QKeyEvent* e);
    void InputMethod(QInputMethodEvent* e);
    void MousePress(QMouseEvent* e);
    void Drop(QDropEvent* e);
    void Copy();
    void Cut();
    void Paste();
    // What a copy, a drag and the X selection carry: the exact selected text.
    QMimeData* SelectionData() const;
    bool CanInsert(const QMimeData* source) const;

private:
    // False when the key down handler swallowed the key.
    bool PassedKeyDownHandler(QKeyEvent* e);
    // Keys whose text goes in exactly, and clipboard keys; false for any other.
    bool TypedExactly(QKeyEvent* e);
    void KeyAsCommand(QKeyEvent* e);
    void KeyAtBreaks(QKeyEvent* e);
    void MoveOverBreaks(QKeyEvent* e, long caret, long anchor);
    void InsertFromMimeData(const QMimeData* source);
    void DropText(QDropEvent* e);

    ExactTextView& view_;
    KeyDownHandler keyDownHandler_;
};

} // namespace trindle::platform
