// The main window's construction, its enabling rules and its fixed size. The command handlers are in
// frmMain_commands.cpp.
#include "ui/frmMain.h"

#include "files/file_commands.h"
#include "pane/japanese_font.h"
#include "platform/closing_guards.h"
#include "platform/program_closing.h"
#include "platform/program_name.h"
#include "platform/twips.h"
#include "ui/access_key_button.h"
#include "ui/main_window_layout.h"
#include "ui/pane_edit_menu.h"
#include "ui/replace_controller.h"
#include "ui/search_lock.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

// The icon lives in a resource of this static library; naming it here links it in.
static void InitTrindleResources() { Q_INIT_RESOURCE(trindle); }

namespace trindle::ui {

namespace {

constexpr QSize kClientSize = platform::TwipsToPixels(kClientWidth, kClientHeight);

QRect PlaceOf(const ControlRow& row) {
    return platform::TwipsToPixels(row.left, row.top, row.width, row.height);
}

} // namespace

frmMain::frmMain(app::AppState& state, platform::Services services, PaneFactory makePane, QWidget* parent)
    : QMainWindow(parent), state_(state), messages_(services.messages), clipboard_(services.clipboard),
      fileDialogs_(services.fileDialogs), codePage_(services.codePage), processEnd_(services.processEnd),
      waitCursor_(services.waitCursor) {
    BuildWindow();
    BuildPanes(makePane);
    BuildButtons();
    BuildMenus();
    BuildFileCommands();
    BuildReplace();
    editMenu_ = new PaneEditMenu(state_, messages_, clipboard_, *text1_, *text2_, *mnuMenu_, this);
    editMenu_->SetAfterWait([this] { platform::StopIfClosing(processEnd_); });
    BuildTabOrder();
    BuildUsualKeys();
    CenterOnScreen();
}

frmMain::~frmMain() = default;

void frmMain::BuildWindow() {
    InitTrindleResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(platform::ProgramName());
    setWindowIcon(QIcon(QStringLiteral(":/icons/org.trindle.Trindle.svg")));
    // A minimize button and no maximize button. The flags alone leave the maximize action to window
    // managers that ignore the Motif hints (openbox among them); a window whose smallest and largest
    // sizes are equal is one that no window manager maximizes, so CenterOnScreen fixes the size too.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(platform::GothicFont(9));
    // White background and white button faces.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Button, Qt::white);
    setPalette(white);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
}

void frmMain::BuildPanes(const PaneFactory& makePane) {
    platform::ExactTextEdit* panes[2] = {};
    for (int i = 0; i < 2; ++i) {
        const ControlRow& row = kPaneRows[i];
        panes[i] = makePane ? makePane(centralWidget()) : new platform::ExactTextEdit(centralWidget());
        panes[i]->setObjectName(row.name.toString());
        panes[i]->setGeometry(PlaceOf(row));
        panes[i]->setEnabled(row.enabledAtStart);
        panes[i]->setAccessibleName(kPaneAccessibleNames[i].toString());
        // A text without line breaks, which the clean-ups make, reads as a paragraph.
        panes[i]->WrapAtWidth();
    }
    text1_ = panes[0];
    text2_ = panes[1];
    connect(text1_, &platform::ExactTextEdit::changed, this, &frmMain::Text1Change);
    connect(text2_, &platform::ExactTextEdit::changed, this, &frmMain::Text2Change);
}

void frmMain::BuildButtons() {
    using Handler = void (frmMain::*)();
    static constexpr Handler kClick[kButtonCount] = {
        &frmMain::Command1Click,  &frmMain::Command2Click,  &frmMain::Command3Click,
        &frmMain::Command4Click,  &frmMain::Command5Click,  &frmMain::Command6Click,
        &frmMain::Command7Click,  &frmMain::Command8Click,  &frmMain::Command9Click,
        &frmMain::Command10Click, &frmMain::Command11Click, &frmMain::Command12Click,
        &frmMain::Command13Click, &frmMain::Command14Click, &frmMain::Command15Click,
        &frmMain::Command16Click, &frmMain::Command17Click,
    };
    for (const ControlRow& row : kButtonRows) {
        auto* button = new AccessKeyPushButton(row.caption.toString(), centralWidget());
        button->setObjectName(row.name.toString());
        // An access key that the File menu's title shares is the menu bar's, every time: Qt would
        // take turns between the two, and open the menu only at every other press.
        if (button->shortcut() == QKeySequence::mnemonic(kFileMenu.caption.toString()))
            button->setShortcut(QKeySequence());
        button->setGeometry(PlaceOf(row));
        button->setEnabled(row.enabledAtStart);
        button->setAutoDefault(false);
        const Handler click = kClick[row.number - 1];
        // The commands with an error trap handle their failures themselves; the handler's boundary
        // is the last line for the others (Busy is back to 0 by then).
        connect(button, &QPushButton::clicked, this,
                [this, click] { platform::RunHandler([this, click] { (this->*click)(); }); });
        buttons_.at(std::size_t(row.number - 1)) = button;
    }
}

void frmMain::BuildMenus() {
    mnuFile_ = menuBar()->addMenu(kFileMenu.caption.toString());
    mnuFile_->setObjectName(kFileMenu.name.toString());
    mnuFile_->menuAction()->setObjectName(kFileMenu.name.toString());
    for (const MenuRow& row : kFileMenuItems)
        mnuFile_->addAction(row.caption.toString())->setObjectName(row.name.toString());

    // A top-level menu of the menu bar that never shows there: it only ever pops up as the panes'
    // context menu. Holding it in the menu bar, hidden, gives the popup a place in the window's
    // accessibility tree (the menu bar, its item, the menu), where a screen reader finds it and the
    // enabled state of each of its items while it is open; a popup menu that no menu bar or menu
    // holds is in no window's tree at all.
    mnuMenu_ = menuBar()->addMenu(kContextMenu.caption.toString());
    mnuMenu_->setObjectName(kContextMenu.name.toString());
    mnuMenu_->menuAction()->setObjectName(kContextMenu.name.toString());
    mnuMenu_->menuAction()->setVisible(false);
    for (const MenuRow& row : kContextMenuItems) {
        QAction* item =
            row.caption == u"-" ? mnuMenu_->addSeparator() : mnuMenu_->addAction(row.caption.toString());
        item->setObjectName(row.name.toString());
    }
}

QAction* frmMain::MenuItem(QStringView name) const {
    for (QMenu* menu : {mnuFile_, mnuMenu_}) {
        for (QAction* item : menu->actions()) {
            if (item->objectName() == name)
                return item;
        }
    }
    return nullptr;
}

void frmMain::BuildTabOrder() {
    setTabOrder(text1_, text2_);
    QWidget* previous = text2_;
    for (const ControlRow& row : kButtonRows) {
        QWidget* next = Command(row.number);
        setTabOrder(previous, next);
        previous = next;
    }
}

void frmMain::CenterOnScreen() {
    setFixedSize(kClientSize.width(), kClientSize.height() + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void frmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        text1_->setFocus(Qt::OtherFocusReason);
    }
}

void frmMain::EnableTextCommands() {
    for (int n : kTextCommandSet)
        Command(n)->setEnabled(true);
    mnuFile_->menuAction()->setEnabled(true);
}

void frmMain::DisableTextCommands() {
    for (int n : kTextCommandSet)
        Command(n)->setEnabled(false);
    mnuFile_->menuAction()->setEnabled(false);
}

void frmMain::Text1Change() {
    ApplySearchLock();
    if (text1_->IsEmpty())
        DisableTextCommands();
    else
        EnableTextCommands();
}

void frmMain::ApplySearchLock() {
    // While the search dialog is open in search mode, the upper pane is frozen at the text it held
    // when the search began. The write raises this handler again; that pass finds the text in place
    // and writes nothing, so the restore ends after one extra pass.
    if (searchLock_)
        searchLock_->Apply();
}

void frmMain::Text2Change() {
    const bool holdsText = !text2_->IsEmpty();
    for (int n : kLowerPaneCommandSet)
        Command(n)->setEnabled(holdsText);
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ApplyFixedSize();
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A restore from the minimized state brings no resize of its own when the size did not change
    // meanwhile; apply the rule here too so that a resize made while minimized snaps back.
    if (event->type() == QEvent::WindowStateChange)
        ApplyFixedSize();
}

void frmMain::ApplyFixedSize() {
    // Only in the normal state; a minimized, maximized or full-screen window is left alone. The
    // client area is what the layout fixes, whatever frame and menu bar the desktop draws around it:
    // when the menu bar turns out taller or shorter than its size hint said, or a window manager
    // that ignores the size hints resized the window, the fixed size moves to what holds the client
    // area at its size.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QSize client = centralWidget()->size();
    if (client != kClientSize)
        setFixedSize(size() + (kClientSize - client));
}

} // namespace trindle::ui
