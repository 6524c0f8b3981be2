// frmReplace: the search and replace dialog. One instance exists at a time; it is built anew at every
// opening and destroyed when it closes. ReplaceController opens it and shapes it for searching.
#pragma once

#include "app/app_state.h"

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace trindle::platform {
class ExactTextEdit;
}

namespace trindle::ui {

class ReplaceHost;

class frmReplace : public QWidget {
    Q_OBJECT
public:
    // Builds the dialog from its layout and runs its load handler; the caller shows it.
    frmReplace(app::AppState& state, ReplaceHost& host, QWidget* parent = nullptr);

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
    void Form_Load();
    void Form_QueryUnload();
    void Form_Unload();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Check1_Click();
    void Text1_Change();
    void Text2_Change();

    // The main button's work inside its error trap; true: the dialog closes afterwards.
    bool RunMainButton();
    void SelectMatch(qint32 position, qint32 findLength);
    bool ApplyRoomRule(qint64 textLength, qint32 findLength);

    app::AppState& state_;
    ReplaceHost& host_;
    bool unloaded_ = false;

    // The controls the handlers use; the labels are reached by name from the layout tables.
    platform::ExactTextEdit* Text1 = nullptr;
    platform::ExactTextEdit* Text2 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
};

} // namespace trindle::ui
