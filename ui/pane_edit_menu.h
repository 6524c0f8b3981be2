// The panes' own editing: the context menu that a right-button release over either pane opens, its
// five commands (cut, copy, paste, delete, select all), which pane the menu works on and the
// clipboard text it last saw, and the key guard that swallows Ctrl+V when the clipboard holds no text.
//
// The commands do not use the pane's built-in editing: they cut the whole text into the part before
// the selection, the selection and the part after it (UTF-16 units, a CR LF counting two), store the
// new whole text through the pane, so that the pane's change handler runs and the edit is one undo
// step, and then place the caret themselves.
#pragma once

#include "app/app_state.h"
#include "pane/exact_text_edit.h"
#include "platform/clipboard.h"
#include "platform/message_boxes.h"
#include "ui/edit_menu_table.h"

#include <QObject>
#include <QPoint>

#include <array>
#include <functional>

class QAction;
class QMenu;

namespace trindle::ui {

class PaneEditMenu : public QObject {
    Q_OBJECT
public:
    // Shows `menu` at `globalPos` and returns once it has closed, after the chosen item's command has
    // run. The default is QMenu::exec; tests hand in one that chooses an item.
    using MenuShower = std::function<void(QMenu& menu, QPoint globalPos)>;

    // `menu` is the hidden context menu, holding one item for each command (found by object name).
    PaneEditMenu(app::AppState& state, platform::MessageBoxes& messages, platform::Clipboard& clipboard,
                 platform::ExactTextEdit& upper, platform::ExactTextEdit& lower, QMenu& menu,
                 QObject* parent = nullptr);

    void SetMenuShower(MenuShower shower);
    // Runs after each of the menu's own waits (the context menu, the pending events of the Ctrl+V
    // guard); it throws platform::ProgramClosing once the program is closing, so the handler stops.
    void SetAfterWait(std::function<void()> check);
    QAction* Item(EditCommand command) const;

    // The handlers, public so that tests can reach them without a real mouse or keyboard.
    void MouseUp(quint8 pane, Qt::MouseButton button, QPoint globalPos);
    void KeyDown(int& key, Qt::KeyboardModifiers modifiers);
    void Run(EditCommand command);

private:
    platform::ExactTextEdit& PaneOf(quint8 pane) const;
    QString ReadClipboardOrNothing();
    void EnableItems(const platform::ExactTextEdit& pane);
    void PlaceCaret(platform::ExactTextEdit& pane, qint64 position);
    void AfterWait() const;

    void Cut(platform::ExactTextEdit& pane);
    void Copy(platform::ExactTextEdit& pane);
    void Paste(platform::ExactTextEdit& pane);
    void Delete(platform::ExactTextEdit& pane);
    void SelectAll(platform::ExactTextEdit& pane);

    app::AppState& state_;
    platform::MessageBoxes& messages_;
    platform::Clipboard& clipboard_;
    platform::ExactTextEdit& upper_;
    platform::ExactTextEdit& lower_;
    QMenu& menu_;
    std::array<QAction*, std::size(kEditCommands)> items_{};
    MenuShower shower_;
    std::function<void()> afterWait_;
};

} // namespace trindle::ui
