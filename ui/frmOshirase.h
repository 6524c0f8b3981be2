// frmOshirase: the announcement dialog that invites the user to the home page. The program's life
// opens it at start-up while the counter is below 4, and once more at exit when the user chose to
// look later; it reads ExitAnnounce to know which showing it is. It stays on top of every window,
// hides the main window while it is open, and is destroyed when it closes.
#pragma once

#include "app/app_state.h"
#include "platform/services.h"
#include "ui/announcement_host.h"
#include "ui/announcement_reactions.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace trindle::ui {

struct AnnouncementControl;

class frmOshirase : public QWidget {
    Q_OBJECT
public:
    // Builds the dialog from its layout and runs its load handler; the caller shows it.
    frmOshirase(app::AppState& state, platform::Services services, AnnouncementHost& host,
                QWidget* parent = nullptr);

    bool ExitMode() const { return exitMode_; }
    QString HomePage() const { return homePageUrl_; }

    // The handlers, reachable by tests without a real pointer.
    void MouseMoveOver(QStringView control);
    void Image1Click();

    static constexpr QStringView kIconErrorMessage = u"アイコン作成エラー";
    static constexpr QStringView kPageNotOpenedMessage = u"Webページを開けませんでした";

signals:
    // The dialog has closed (its unload handler ran); it is deleted once control returns to the
    // event loop, and nothing may use it from here on.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* NewControl(const AnnouncementControl& control);
    void FormLoad();
    void FormUnload();
    void Command1Click();
    void Command2Click();
    void Check1Click(bool ticked);
    void Image1MouseMove();
    // The hand cursor as Image1's mouse icon; false (after its warning) when it could not be made.
    bool CreateIconPicture();
    void MovePicture(int left, int top);

    app::AppState& state_;
    platform::MessageBoxes& messages_;
    platform::UrlOpener& urls_;
    platform::HandCursorSource& handCursor_;
    AnnouncementHost& host_;
    QString homePageUrl_;
    bool exitMode_ = false;
    bool unloaded_ = false;
    bool picturePressed_ = false;

    QGroupBox* frame1_ = nullptr;
    QLabel* image1_ = nullptr;
    QLabel* label3_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
};

} // namespace trindle::ui
