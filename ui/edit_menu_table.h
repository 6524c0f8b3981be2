// The panes' context menu: its five commands, the item each one hangs on and the warning each one's
// error trap shows. The separator line between delete and select all carries no command.
#pragma once

#include <QStringView>
#include <QtCore/qnamespace.h>

namespace trindle::ui {

enum class EditCommand { Cut, Copy, Paste, Delete, SelectAll };

struct EditCommandRow {
    EditCommand command;
    QStringView item; // object name of the item in mnuMenu
    QStringView errorMessage;
};

inline constexpr EditCommandRow kEditCommands[] = {
    {EditCommand::Cut, u"mnuCut", u"切り取りに失敗しました。"},
    {EditCommand::Copy, u"mnuCopy", u"クリップボードにコピーの際にエラーしました。"},
    {EditCommand::Paste, u"mnuPaste", u"貼り付けに失敗しました。"},
    {EditCommand::Delete, u"mnuDelete", u"削除に失敗しました。"},
    {EditCommand::SelectAll, u"mnuAll", u"エラーしました。"},
};

constexpr const EditCommandRow& EditCommandFor(EditCommand command) {
    for (const EditCommandRow& row : kEditCommands) {
        if (row.command == command)
            return row;
    }
    return kEditCommands[0];
}

// The pane numbers that ActivePane holds.
inline constexpr quint8 kUpperPane = 1;
inline constexpr quint8 kLowerPane = 2;

// The key guard's key: V, and the only shift state it acts on, Ctrl alone.
inline constexpr int kPasteKey = Qt::Key_V;

} // namespace trindle::ui
