// The keys of the exact text widget: the keys a text box has, and nothing else. Scintilla's own key
// map is emptied (it binds commands that work on Scintilla's lines, which in a wrapped pane are rows,
// and that can write a row's end into the text), so that this table is the whole of what a key does
// beyond typing. A key that is neither here nor typed text is left to the window (its access keys,
// Ctrl+O, Ctrl+F, Ctrl+H, Ctrl+Q).
#pragma once

#include <Qt>

namespace trindle::platform {

enum class PaneAction {
    kCharLeft,
    kCharRight,
    kWordLeft,
    kWordRight,
    kRowUp,
    kRowDown,
    kRowStart,
    kRowEnd,
    kPageUp,
    kPageDown,
    kTextStart,
    kTextEnd,
    kDeleteBack,
    kDeleteForward,
    kDeleteWordBack,
    kDeleteWordForward,
    kUndo,
    kRedo,
    kCut,
    kCopy,
    kPaste,
    kSelectAll,
    kToggleOvertype,
    kTab,
    kNewLine,
    kContextMenu,
    kFocusNext,
    kFocusPrevious,
};

struct PaneKey {
    int key;
    Qt::KeyboardModifiers modifiers;
    PaneAction action;
    // A move with Shift held extends the selection.
    bool extend = false;
};

inline constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
inline constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
inline constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
inline constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

inline constexpr PaneKey kPaneKeys[] = {
    // Caret moves, each with Shift to select: by character, word, row, page and the whole text.
    {Qt::Key_Left, kNone, PaneAction::kCharLeft},
    {Qt::Key_Left, kShift, PaneAction::kCharLeft, true},
    {Qt::Key_Right, kNone, PaneAction::kCharRight},
    {Qt::Key_Right, kShift, PaneAction::kCharRight, true},
    {Qt::Key_Left, kCtrl, PaneAction::kWordLeft},
    {Qt::Key_Left, kCtrlShift, PaneAction::kWordLeft, true},
    {Qt::Key_Right, kCtrl, PaneAction::kWordRight},
    {Qt::Key_Right, kCtrlShift, PaneAction::kWordRight, true},
    {Qt::Key_Up, kNone, PaneAction::kRowUp},
    {Qt::Key_Up, kShift, PaneAction::kRowUp, true},
    {Qt::Key_Down, kNone, PaneAction::kRowDown},
    {Qt::Key_Down, kShift, PaneAction::kRowDown, true},
    {Qt::Key_Home, kNone, PaneAction::kRowStart},
    {Qt::Key_Home, kShift, PaneAction::kRowStart, true},
    {Qt::Key_End, kNone, PaneAction::kRowEnd},
    {Qt::Key_End, kShift, PaneAction::kRowEnd, true},
    {Qt::Key_PageUp, kNone, PaneAction::kPageUp},
    {Qt::Key_PageUp, kShift, PaneAction::kPageUp, true},
    {Qt::Key_PageDown, kNone, PaneAction::kPageDown},
    {Qt::Key_PageDown, kShift, PaneAction::kPageDown, true},
    {Qt::Key_Home, kCtrl, PaneAction::kTextStart},
    {Qt::Key_Home, kCtrlShift, PaneAction::kTextStart, true},
    {Qt::Key_End, kCtrl, PaneAction::kTextEnd},
    {Qt::Key_End, kCtrlShift, PaneAction::kTextEnd, true},
    // Deleting: a character (Shift+Backspace as Backspace), or with Ctrl a word.
    {Qt::Key_Backspace, kNone, PaneAction::kDeleteBack},
    {Qt::Key_Backspace, kShift, PaneAction::kDeleteBack},
    {Qt::Key_Delete, kNone, PaneAction::kDeleteForward},
    {Qt::Key_Backspace, kCtrl, PaneAction::kDeleteWordBack},
    {Qt::Key_Delete, kCtrl, PaneAction::kDeleteWordForward},
    // Undo, redo, the clipboard, select all.
    {Qt::Key_Z, kCtrl, PaneAction::kUndo},
    {Qt::Key_Y, kCtrl, PaneAction::kRedo},
    {Qt::Key_Z, kCtrlShift, PaneAction::kRedo},
    {Qt::Key_X, kCtrl, PaneAction::kCut},
    {Qt::Key_Delete, kShift, PaneAction::kCut},
    {Qt::Key_C, kCtrl, PaneAction::kCopy},
    {Qt::Key_Insert, kCtrl, PaneAction::kCopy},
    {Qt::Key_V, kCtrl, PaneAction::kPaste},
    {Qt::Key_Insert, kShift, PaneAction::kPaste},
    {Qt::Key_A, kCtrl, PaneAction::kSelectAll},
    // Overtype, a tab character, a line break (CR LF), the context menu at the caret.
    {Qt::Key_Insert, kNone, PaneAction::kToggleOvertype},
    {Qt::Key_Tab, kNone, PaneAction::kTab},
    {Qt::Key_Return, kNone, PaneAction::kNewLine},
    {Qt::Key_Return, kShift, PaneAction::kNewLine},
    {Qt::Key_Enter, kNone, PaneAction::kNewLine},
    {Qt::Key_Enter, kShift, PaneAction::kNewLine},
    {Qt::Key_Menu, kNone, PaneAction::kContextMenu},
    {Qt::Key_F10, kShift, PaneAction::kContextMenu},
    // Tab is text here, so the focus moves on with Ctrl+Tab, and back with Ctrl+Shift+Tab or
    // Shift+Tab, as in Qt's own multi-line editors.
    {Qt::Key_Tab, kCtrl, PaneAction::kFocusNext},
    {Qt::Key_Backtab, kCtrlShift, PaneAction::kFocusPrevious},
    {Qt::Key_Tab, kCtrlShift, PaneAction::kFocusPrevious},
    {Qt::Key_Backtab, kShift, PaneAction::kFocusPrevious},
    {Qt::Key_Tab, kShift, PaneAction::kFocusPrevious},
};

// The row of `key` with `modifiers` (a keypad key counts as the same key), or none.
inline const PaneKey* FindPaneKey(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    for (const PaneKey& row : kPaneKeys) {
        if (row.key == key && row.modifiers == held)
            return &row;
    }
    return nullptr;
}

} // namespace trindle::platform
