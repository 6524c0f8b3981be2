// frmReplace: the search and replace dialog. One instance exists at a time; it is built anew at every
// opening and destroyed when it closes. ReplaceController opens it and shapes it for searching.
#pragma once

#include "app/app_state.h"
#include "platform/message_boxes.h"
#include "platform/wait_cursor.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QPushButton;

namespace trindle::engine {
struct Utf8FindReplace;
}

namespace trindle::platform {
class ExactTextEdit;
class PaneUtf8;
} // namespace trindle::platform

namespace trindle::ui {

struct ReplaceControl;

class ReplaceHost;

class frmReplace : public QWidget {
    Q_OBJECT
public:
    // Builds the dialog from its layout and runs its load handler; the caller shows it.
    // `messages`: the information and warning boxes, each waiting for the user before it returns.
    frmReplace(app::AppState& state, platform::MessageBoxes& messages, ReplaceHost& host,
               QWidget* parent = nullptr);

    // The steps of the main window's replace and search commands that act on the open dialog.
    void EnableReplacementBox();
    void ApplySearchShape();
    // Sets the find box to the upper pane's selected text, when the upper pane has a selection.
    void PreFillFromUpperSelection();

    // The longest text either box accepts, in UTF-16 units.
    static constexpr qint32 kMaxBoxLength = 60000;

signals:
    // The dialog has closed (its unload handler ran); it is deleted once control returns to the
    // event loop, and nothing may use it from here on.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    QWidget* NewControl(const ReplaceControl& control);
    void NameTheBoxes();
    void HideWhatLiesOutside();
    void FormLoad();
    void FormQueryUnload();
    void FormUnload();
    void Command1Click();
    void Command2Click();
    void Command3Click();
    void Check1Click();
    void Text1Change();
    void Text2Change();

    // The main button's work inside its error trap; true: the dialog closes afterwards.
    bool RunMainButton();
    void ReplaceOnUpperBytes(const platform::PaneUtf8& upper, const engine::Utf8FindReplace& texts,
                             std::optional<platform::WaitCursorScope>& wait);
    void SelectMatch(qint32 position, qint32 findLength);
    bool ApplyRoomRule(qint64 textLength, qint32 findLength);

    app::AppState& state_;
    platform::MessageBoxes& messages_;
    ReplaceHost& host_;
    bool unloaded_ = false;

    // The controls the handlers use; the labels are reached by name from the layout tables.
    platform::ExactTextEdit* text1_ = nullptr;
    platform::ExactTextEdit* text2_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* command3_ = nullptr;
};

} // namespace trindle::ui
