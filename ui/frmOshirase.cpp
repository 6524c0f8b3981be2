#include "ui/frmOshirase.h"

#include "pane/japanese_font.h"
#include "platform/dialog_role.h"
#include "platform/program_closing.h"
#include "platform/twips.h"
#include "ui/access_key_button.h"
#include "ui/announcement_layout.h"
#include "ui/control_table.h"
#include "ui/home_page_url.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>

#include <optional>

namespace trindle::ui {

namespace {

// The 9 only picks the family; the point size is then replaced, and may be fractional.
QFont FontOf(double points) {
    QFont font = platform::GothicFont(9);
    font.setPointSizeF(points);
    return font;
}

// A label of several lines, laid out as tightly as the Windows Gothic it was measured for: the
// Japanese fonts of Linux have a taller line, and the seven lines of Label2 would not fit otherwise.
// The plain text stays readable as the label's "plainText" property.
void SetLines(QLabel& label, const QString& text) {
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Escaping comes after the split and before the join, so a "<" or "&" in the caption shows as
    // itself while the added <br> tags still work as markup.
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    label.setTextFormat(Qt::RichText);
    label.setText(QStringLiteral("<div style=\"line-height:80%\">") + lines.join(QStringLiteral("<br>")) +
                  QStringLiteral("</div>"));
    label.setProperty("plainText", text);
}

// The banner at the picture's size, sharp on a HiDPI screen.
QPixmap Banner(QSize size, qreal ratio) {
    // The pixmap is allocated in device pixels but painted in logical ones: at ratio 1.5 a 200x100
    // label gets 300x150 pixels, while the render rectangle below stays 200x100.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so it is cleared before the SVG is drawn over it.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/images/banner.svg"));
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

} // namespace

frmOshirase::frmOshirase(app::AppState& state, platform::Services services, AnnouncementHost& host,
                         QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      state_(state), messages_(services.messages), urls_(services.urls), handCursor_(services.handCursor),
      host_(host), homePageUrl_(HomePageUrl(state.AppDir)) {
    platform::ReportAsDialog(*this);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmOshirase"));
    setWindowTitle(kAnnouncementCaption.toString());
    setWindowIcon(QIcon(QStringLiteral(":/icons/org.trindle.Trindle.svg")));
    setFont(FontOf(kAnnouncementPoints));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Button, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    setFixedSize(platform::TwipsToPixels(kAnnouncementClientWidth, kAnnouncementClientHeight));
    setMouseTracking(true);
    installEventFilter(this);
    BuildControls();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    command1_->setFocus(Qt::OtherFocusReason);
    FormLoad();
}

void frmOshirase::BuildControls() {
    BuildControlTable(
        kAnnouncementControls, [this](const AnnouncementControl& control) { return NewControl(control); },
        [this](const AnnouncementControl& control, QWidget& widget) -> std::optional<int> {
            widget.setFont(FontOf(control.points));
            widget.setGeometry(
                platform::TwipsToPixels(control.left, control.top, control.width, control.height));
            widget.setMouseTracking(true);
            widget.installEventFilter(this);
            if (control.tabIndex >= 0)
                return control.tabIndex;
            widget.setFocusPolicy(Qt::NoFocus);
            return std::nullopt;
        });
    label3_ = findChild<QLabel*>(QStringLiteral("Label3"));
    command1_ = findChild<QPushButton*>(QStringLiteral("Command1"));
    command2_ = findChild<QPushButton*>(QStringLiteral("Command2"));
    image1_->setPixmap(Banner(image1_->size(), devicePixelRatioF()));
    // The picture has no caption: a screen reader reads what a click on it does.
    image1_->setAccessibleName(kPictureAccessibleName.toString());
    image1_->setAccessibleDescription(kPictureAccessibleDescription.toString());

    OnSignal(command1_, &QPushButton::clicked, this, [this] { Command1Click(); });
    OnSignal(command2_, &QPushButton::clicked, this, [this] { Command2Click(); });
    connect(check1_, &QCheckBox::clicked, this,
            [this](bool ticked) { platform::RunHandler([this, ticked] { Check1Click(ticked); }); });
}

QWidget* frmOshirase::NewControl(const AnnouncementControl& control) {
    QWidget* parent = control.parent.isEmpty() ? this : findChild<QWidget*>(control.parent.toString());
    const QString caption = control.caption.toString();
    switch (control.kind) {
    case AnnouncementControlKind::Label: {
        auto* label = new QLabel(parent);
        if (caption.contains(u'\r')) {
            SetLines(*label, caption);
        } else {
            label->setTextFormat(Qt::PlainText);
            label->setText(caption);
        }
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case AnnouncementControlKind::Frame:
        frame1_ = new QGroupBox(caption, parent);
        frame1_->setAutoFillBackground(true);
        return frame1_;
    case AnnouncementControlKind::Picture:
        image1_ = new QLabel(parent);
        return image1_;
    case AnnouncementControlKind::CheckBox:
        check1_ = new AccessKeyCheckBox(caption, parent);
        return check1_;
    case AnnouncementControlKind::Button: {
        auto* button = new AccessKeyPushButton(caption, parent);
        // Enter clicks the button that has the focus, as Command1 has when the dialog opens.
        button->setAutoDefault(true);
        return button;
    }
    }
    Q_UNREACHABLE();
}

// Always on top comes with the window flags, at the dialog's own place and size.
void frmOshirase::FormLoad() {
    if (state_.ExitAnnounce == 2) {
        command2_->setText(kLookAtNextStartCaption.toString());
        exitMode_ = true;
    }
    host_.HideMainWindow();
}

void frmOshirase::closeEvent(QCloseEvent* event) {
    // Every way out comes here once: Command1, Command2 at start-up, the close box, the closing
    // sequence.
    event->accept();
    if (!unloaded_) {
        // Set before anything is called, so a further close event during the signal or FormUnload
        // does not repeat them. Listeners hear the signal before the host is asked to show or
        // close the main window.
        unloaded_ = true;
        emit unloaded();
        platform::RunHandler([this] { FormUnload(); });
    }
}

// Reads ExitAnnounce afresh instead of exitMode_; Command2Click has set it to 1 by now if it was
// used at start-up, which leads to the main window being shown again.
void frmOshirase::FormUnload() {
    if (state_.ExitAnnounce == 2)
        host_.AskMainWindowToClose();
    else
        host_.ShowMainWindow();
}

void frmOshirase::Command1Click() { close(); }

// At exit this does not close the dialog itself but asks the main window to close. ExitAnnounce
// then stays 2.
void frmOshirase::Command2Click() {
    if (!exitMode_)
        state_.ExitAnnounce = 1;
    // Brings a finished count back under the limit of 4: 4 becomes 3, while 2 stays 2.
    state_.VisitCount = std::min<quint8>(state_.VisitCount, 3);
    state_.DontShowAgain = false;
    if (exitMode_)
        host_.AskMainWindowToClose();
    else
        close();
}

// Unticking clears the flag but leaves the line in Label3 as it is. Ticking with a VisitCount of 0
// shows kCryingLine, and from 1 on kThanksLine.
void frmOshirase::Check1Click(bool ticked) {
    state_.DontShowAgain = ticked;
    if (ticked)
        label3_->setText((state_.VisitCount >= 1 ? kThanksLine : kCryingLine).toString());
}

// The count rises whether or not the page opened, and stops at 4. It is updated before the
// warning, so it is already settled while the message box waits.
void frmOshirase::Image1Click() {
    const bool opened = urls_.Open(homePageUrl_);
    if (state_.VisitCount < 4)
        ++state_.VisitCount;
    if (!opened)
        messages_.Warning(kPageNotOpenedMessage.toString());
}

void frmOshirase::MouseMoveOver(QStringView control) {
    const ReactionRow* row = ReactionFor(control);
    if (!row)
        return; // Label1 and Label3 have no handler
    if (row->picture == PictureMove::ToShifted) {
        Image1MouseMove();
        return;
    }
    // A row that asks for neither move leaves the picture where it is and only changes the line.
    if (row->picture == PictureMove::ToRest)
        MovePicture(kPictureRestLeft, kPictureRestTop);
    label3_->setText(ReactionLine(row->line, state_.DontShowAgain, state_.VisitCount, label3_->text()));
}

// The hand cursor, the move down and left, the cheer: in this order, at every move.
void frmOshirase::Image1MouseMove() {
    // The result is not needed: without a hand cursor the picture still moves and the cheer still
    // shows.
    CreateIconPicture();
    MovePicture(kPictureShiftedLeft, kPictureShiftedTop);
    label3_->setText(ReactionLine(LineRule::Cheer, state_.DontShowAgain, state_.VisitCount, label3_->text()));
}

bool frmOshirase::CreateIconPicture() {
    std::optional<QCursor> hand;
    try {
        hand = handCursor_.HandCursor();
    } catch (const platform::ProgramClosing&) {
        // Passed on so that the catch-all below cannot swallow the close of the program. Other
        // exceptions leave hand empty and end in the same warning as a source that returned no
        // cursor.
        throw;
    } catch (...) {
    }
    if (!hand) {
        messages_.Warning(kIconErrorMessage.toString());
        return false;
    }
    image1_->setCursor(*hand);
    return true;
}

void frmOshirase::MovePicture(int left, int top) {
    image1_->move(platform::TwipsToPixels(left), platform::TwipsToPixels(top));
}

bool frmOshirase::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Objects outside this dialog's window, and those that are not widgets, get the default
    // handling.
    if (!widget || (widget != this && widget->window() != this))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        // Every control with a mouse-move handler reacts for itself; a move over a label without
        // one stops there too, instead of reaching the dialog's background behind it.
        platform::RunHandler([this, widget] { MouseMoveOver(widget->objectName()); });
        // A button being pressed follows the pointer itself (it lets go when the pointer leaves).
        return !(static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton &&
                 qobject_cast<QAbstractButton*>(widget));
    case QEvent::MouseButtonPress:
        // The press is only remembered and still goes on to the label; the click is decided at the
        // release.
        if (widget == image1_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            picturePressed_ = true;
        break;
    case QEvent::MouseButtonRelease:
        if (widget == image1_ && picturePressed_ &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            picturePressed_ = false;
            // Qt sends the release to the widget that was pressed, even when the pointer has left
            // it. On a picture 100 pixels wide, a release at x = 120 clears the flag but opens
            // nothing.
            if (image1_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                platform::RunHandler([this] { Image1Click(); });
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace trindle::ui
