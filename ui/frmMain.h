// The main window: the two panes, the column of seventeen command buttons, the File menu and the
// hidden context menu; the command frame that the buttons share; the enabling rules that follow the
// panes; and the fixed-size rule.
#pragma once

#include "app/app_state.h"
#include "pane/exact_text_edit.h"
#include "platform/services.h"
#include "ui/command_table.h"
#include "ui/main_window_life.h"
#include "ui/replace_host.h"

#include <QMainWindow>
#include <QStringView>

#include <array>
#include <functional>
#include <memory>

class QMenu;
class QPushButton;

namespace trindle::engine {
enum class CleanupCommand;
struct RemovalRecipe;
} // namespace trindle::engine

namespace trindle::files {
class FileCommands;
}

namespace trindle::ui {

class PaneEditMenu;
class ReplaceController;
class SearchLock;

class frmMain : public QMainWindow, private ReplaceHost {
    Q_OBJECT
public:
    // Builds a pane; the default builds a plain ExactTextEdit. Tests hand in panes that fail.
    using PaneFactory = std::function<platform::ExactTextEdit*(QWidget* parent)>;

    enum class SearchReplaceMode { Replace, Search };

    frmMain(app::AppState& state, platform::Services services, PaneFactory makePane = {},
            QWidget* parent = nullptr);
    ~frmMain() override;

    // The program's life behind the load, query-unload and unload handlers (frmMain_lifecycle.cpp).
    // Without one, as in the widget tests, the load, query-unload and unload handlers have nothing
    // to do, and Quit has nobody to ask.
    void SetLife(MainWindowLife* life) { life_ = life; }
    // Runs the load handler; the program does this once, before the window is first shown.
    void RunLoadHandler() { FormLoad(); }
    // Closes the window for `cause`: the query-unload handler runs and may cancel the close.
    void CloseFor(CloseCause cause);
    // Closes the search and replace dialog if it is open (its own handlers run).
    void CloseSearchDialog();

    platform::ExactTextEdit* Text1() const { return text1_; }
    platform::ExactTextEdit* Text2() const { return text2_; }
    // CommandN, 1 ≤ n ≤ 17.
    QPushButton* Command(int number) const { return buttons_.at(std::size_t(number - 1)); }
    QMenu* mnuFile() const { return mnuFile_; }
    QMenu* mnuMenu() const { return mnuMenu_; }
    // mnuOpen, mnu1Name, mnu2Name and the context menu's items, by name.
    QAction* MenuItem(QStringView name) const;
    ReplaceController& Replace() const { return *replace_; }
    PaneEditMenu& EditMenu() const { return *editMenu_; }

    void EnableTextCommands();
    void DisableTextCommands();

signals:
    // The replace or search command has passed its refusals and the overwrite question, with Busy
    // still set: the search and replace dialog opens from here.
    void searchReplaceRequested(trindle::ui::frmMain::SearchReplaceMode mode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Construction, in the order the constructor runs it.
    void BuildWindow();
    void BuildPanes(const PaneFactory& makePane);
    void BuildButtons();
    void BuildMenus();
    void BuildTabOrder();
    void BuildUsualKeys();
    void CenterOnScreen();

    // Event handlers.
    void FormLoad();
    bool FormQueryUnload(CloseCause cause);
    void FormUnload();
    void Command1Click();
    void Command2Click();
    void Command3Click();
    void Command4Click();
    void Command5Click();
    void Command6Click();
    void Command7Click();
    void Command8Click();
    void Command9Click();
    void Command10Click();
    void Command11Click();
    void Command12Click();
    void Command13Click();
    void Command14Click();
    void Command15Click();
    void Command16Click();
    void Command17Click();
    void Text1Change();
    void Text2Change();
    void ApplyFixedSize();

    // Pieces of the command frame.
    bool Holds(Refusal refusal) const;
    bool Refuses(const CommandRow& row) const;
    bool OverwriteDeclined();
    // Stores a command's result into the lower pane, freeing it first where it can.
    void StoreResult(QString result);
    void RunCleanup(int button, engine::CleanupCommand command);
    // The recipe on the upper pane's own UTF-8, where that gives exactly its result on the text:
    // false when it does not (nothing was asked or stored then).
    bool RunCleanupOnUtf8(const engine::RemovalRecipe& recipe, const platform::PaneUtf8& upper,
                          const std::function<bool(QStringView question)>& confirm);
    void RunSearchReplace(int button, SearchReplaceMode mode);
    void ResetPane(int button, platform::ExactTextEdit* pane);
    void CopyPane(int button, platform::ExactTextEdit* pane);
    void ApplySearchLock();

    // The File menu (frmMain_file_menu.cpp).
    void BuildFileCommands();
    void mnuOpenClick();
    void mnu1NameClick();
    void mnu2NameClick();
    void SaveCommand(quint8 target);

    // The usual keys (frmMain_keys.cpp).
    void PressUsualKey(QStringView control);

    // What the search and replace dialog needs of this window (frmMain_replace.cpp).
    void BuildReplace();
    platform::ExactTextEdit& UpperPane() override { return *text1_; }
    platform::ExactTextEdit& LowerPane() override { return *text2_; }
    void FocusUpperPane() override;
    void SetFileMenuEnabled(bool enabled) override;
    bool MainWindowIsNormal() const override;
    platform::WaitCursor& WorkCursor() override { return waitCursor_; }

    app::AppState& state_;
    platform::MessageBoxes& messages_;
    platform::Clipboard& clipboard_;
    platform::FileDialogService& fileDialogs_;
    const platform::CodePageConverter& codePage_;
    const platform::ProcessEnd& processEnd_;
    platform::WaitCursor& waitCursor_;

    platform::ExactTextEdit* text1_ = nullptr;
    platform::ExactTextEdit* text2_ = nullptr;
    std::array<QPushButton*, 17> buttons_{};
    QMenu* mnuFile_ = nullptr;
    QMenu* mnuMenu_ = nullptr;
    PaneEditMenu* editMenu_ = nullptr;
    std::unique_ptr<SearchLock> searchLock_;
    ReplaceController* replace_ = nullptr;
    std::unique_ptr<files::FileCommands> fileCommands_;
    bool shownOnce_ = false;
    MainWindowLife* life_ = nullptr;
    CloseCause closeCause_ = CloseCause::User; // the cause of the close request being made
    bool unloaded_ = false;
};

} // namespace trindle::ui
