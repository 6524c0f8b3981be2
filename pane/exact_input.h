// The exact text widget's input: keys, input-method commits, the clipboard, the X selection, the
// double click and drag and drop. The keys are those of the pane's key table (pane_keys.h) and typed
// text; Scintilla's own key map is empty. Scintilla's own paste and drop rewrite line breaks and its copy
// stops at the first NUL, so every one of these paths goes through the view's ReplaceSelection or SelText
// instead. Attached to the view, which hands it the events it takes over.
#pragma once

#include "pane/exact_text_edit.h"
#include "pane/pane_keys.h"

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

    // Empties Scintilla's key map, so that no command of its own is bound to a key.
    void SetUp();

    using KeyDownHandler = ExactTextEdit::KeyDownHandler;
    void SetKeyDownHandler(KeyDownHandler handler) { keyDownHandler_ = std::move(handler); }

    void KeyPress(QKeyEvent* e);
    // Whether the pane takes the key before the window's shortcuts see it: the table's keys and
    // typed text.
    bool Claims(const QKeyEvent& e) const;
    void DoubleClick(QMouseEvent* e);
    void MouseMove(QMouseEvent* e);
    void InputMethod(QInputMethodEvent* e);
    // A composition is shown in the text (Scintilla removes it by its place when the next comes).
    bool Composing() const { return composing_; }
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
    static bool IsTyping(const QKeyEvent& e);
    void Type(QKeyEvent* e);
    void Run(const PaneKey& key);
    // Sends Scintilla's move `message`; a move left or right that only crossed a display break goes
    // on by one more step.
    void Move(unsigned int message, bool overBreaks = false);
    void MoveByWord(int delta, bool extend);
    void DeleteBack();
    void DeleteForward();
    void DeleteWord(int delta);
    // The selection of whole words after a double click, widened over the breaks it ends at.
    void WordsOverBreaks();
    void InsertFromMimeData(const QMimeData* source);
    void DropText(QDropEvent* e);

    ExactTextView& view_;
    KeyDownHandler keyDownHandler_;
    // A double click started a selection by words, which a drag with the button held extends.
    bool wordDrag_ = false;
    bool composing_ = false;
};

} // namespace trindle::platform
