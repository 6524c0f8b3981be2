// The announcement dialog on scripted services and a recording host: its layout and captions, the
// pointer reactions as one table, the picture click and its counting, the check box, Command2 in
// both showings, and the ways out.
#include "platform/fakes/fake_services.h"
#include "platform/program_closing.h"
#include "ui/announcement_layout.h"
#include "ui/announcement_reactions.h"
#include "ui/frmOshirase.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <iterator>
#include <memory>

using trindle::ui::frmOshirase;
using trindle::ui::LineRule;

namespace {

// Stands in for the main window behind the dialog. Each request is appended as one word, so
// comparing the whole list checks the order of the calls and also that no extra call was made.
struct RecordingHost : trindle::ui::AnnouncementHost {
    QStringList calls;
    void HideMainWindow() override { calls << QStringLiteral("hide"); }
    void ShowMainWindow() override { calls << QStringLiteral("show"); }
    void AskMainWindowToClose() override { calls << QStringLiteral("close"); }
};

// A dialog over scripted services, one per test case. Members are destroyed in reverse order, so
// the dialog goes before the state, services and host it was built on; keep it declared last.
struct Fixture {
    trindle::app::AppState state;
    trindle::platform::FakeServices services;
    RecordingHost host;
    std::unique_ptr<frmOshirase> dialog;

    // The state is filled in before the dialog is built, because building it already runs the load
    // handler: layout() finds "hide" recorded without ever showing the dialog.
    explicit Fixture(quint8 visitCount = 0, quint8 exitAnnounce = 0) {
        state.VisitCount = visitCount;
        state.ExitAnnounce = exitAnnounce;
        state.AppDir = QStringLiteral("/opt/trindle/");
        dialog = std::make_unique<frmOshirase>(state, services.Bundle(), host);
        // With this attribute set, an accepted close would delete the dialog and the unique_ptr
        // would then delete it again. Several tests also query the dialog after it has closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false); // the fixture owns it
    }
    // Finds a control by its object name at any depth, so those inside Frame1 are reached too. The
    // result is null for an unknown name or when the control is not a W; most callers dereference
    // it directly, so the name and type must match.
    template <typename W = QWidget> W* Control(const char* name) const {
        return dialog->findChild<W*>(QString::fromLatin1(name));
    }
    QString Line() const { return Control<QLabel>("Label3")->text(); }
    // Relative to Frame1, the picture's parent, and so directly comparable with kRest and
    // kShifted.
    QPoint Picture() const { return Control("Image1")->pos(); }
    // The texts of the boxes in the order they were shown; their kind is dropped.
    QStringList Shown() const {
        QStringList out;
        for (const auto& m : services.messages.Shown())
            out << m.text;
        return out;
    }
};

// Image1's places inside Frame1, in pixels: at rest, and while the pointer is on it.
const QPoint kRest(16, 24);
// Three pixels left of and three below the resting place: 16 - 3 = 13 and 24 + 3 = 27.
const QPoint kShifted(13, 27);

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table of
// rows for the test it is named after. Tests that need a dialog build their own Fixture, so no
// counter, flag or line carries over from one to the next.
class TestAnnouncement : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void reactionLines_data();
    void reactionLines();
    void pointer_data();
    void pointer();
    void handCursorFailureStillMovesThePicture();
    void checkBox();
    void pictureClicks_data();
    void pictureClicks();
    void command2_data();
    void command2();
    void waysOut_data();
    void waysOut();
    void enterClosesItWhenItOpens();
};

void TestAnnouncement::layout() {
    Fixture f;
    QCOMPARE(f.dialog->windowTitle(), QStringLiteral("広告"));
    QVERIFY(f.dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!f.dialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!f.dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!f.dialog->windowIcon().isNull());
    QCOMPARE(f.dialog->size(), QSize(641, 334));
    // Each control's place and size in pixels (Image1 and Label2 inside Frame1), and its font.
    const struct {
        const char* name;
        const char* parent;
        QRect geometry;
        double points;
    } controls[] = {
        {"Label1", "frmOshirase", QRect(16, 16, 617, 41), 11.25},
        {"Frame1", "frmOshirase", QRect(16, 64, 609, 193), 9},
        {"Image1", "Frame1", QRect(16, 24, 250, 150), 9},
        {"Label2", "Frame1", QRect(280, 24, 305, 153), 11.25},
        {"Label3", "frmOshirase", QRect(16, 256, 361, 25), 12},
        {"Check1", "frmOshirase", QRect(16, 296, 225, 17), 9},
        {"Command1", "frmOshirase", QRect(384, 272, 89, 49), 9},
        {"Command2", "frmOshirase", QRect(480, 272, 145, 49), 9},
    };
    // Ties this table to the one the dialog is laid out from: a control added there without a row
    // here fails at once instead of going unchecked.
    QCOMPARE(std::size(trindle::ui::kAnnouncementControls), std::size(controls));
    for (const auto& control : controls) {
        const QWidget* widget = f.Control(control.name);
        // Stops the test with the control's name when it is missing; the lines below dereference
        // the pointer.
        QVERIFY2(widget, control.name);
        QCOMPARE(widget->geometry(), control.geometry);
        QCOMPARE(widget->parentWidget()->objectName(), QString::fromLatin1(control.parent));
        QCOMPARE(widget->font().pointSizeF(), control.points);
    }
    QCOMPARE(f.Control<QPushButton>("Command1")->text(), QStringLiteral("閉じる(&B)"));
    QCOMPARE(f.Control<QPushButton>("Command2")->text(), QStringLiteral("後でゆっくり見る(&C)"));
    QCOMPARE(f.Control<QCheckBox>("Check1")->text(), QStringLiteral("今後このメッセージを表示しない(&A)"));
    QCOMPARE(f.Control<QGroupBox>("Frame1")->title(), QStringLiteral("ホームページ"));
    QCOMPARE(f.Control<QLabel>("Label2")->property("plainText").toString(),
             trindle::ui::kAnnouncementLines.toString());
    QCOMPARE(trindle::ui::kAnnouncementLines.count(u"\r\n"), 6);
    QVERIFY(!f.Control<QCheckBox>("Check1")->isChecked());
    QVERIFY(f.Line().isEmpty());
    QCOMPARE(f.Picture(), kRest);
    QVERIFY(!f.Control<QLabel>("Image1")->pixmap().isNull());
    // Tab order: Command1, Command2, Check1, and round again; nothing else takes the focus.
    QStringList tabOrder;
    QWidget* w = f.Control("Command1");
    // The focus chain is a ring that also holds widgets Tab never stops at, hence the policy
    // check. The body runs before the test because the walk starts on the very widget that ends
    // it.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            tabOrder << w->objectName();
        w = w->nextInFocusChain();
    } while (w != f.Control("Command1"));
    QCOMPARE(tabOrder,
             (QStringList{QStringLiteral("Command1"), QStringLiteral("Command2"), QStringLiteral("Check1")}));
    QCOMPARE(f.host.calls, QStringList{QStringLiteral("hide")}); // the load handler hides the main window
    QCOMPARE(f.dialog->HomePage(), QStringLiteral("file:///opt/trindle/homepage/index.html"));
}

// Rules A, B and C, and the two fixed lines, from the counter, the flag and the current line.
void TestAnnouncement::reactionLines_data() {
    QTest::addColumn<LineRule>("rule");
    QTest::addColumn<bool>("dontShowAgain");
    QTest::addColumn<int>("visitCount");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("line");
    const QString thanks = trindle::ui::kThanksLine.toString();
    const QString crying = trindle::ui::kCryingLine.toString();
    const QString howl = trindle::ui::kHowlLine.toString();
    // Rule A looks at the flag first: unticked clears the line even with 3 visits. Only when
    // ticked does the counter choose, thanks for 1 and the cry for 0.
    QTest::newRow("A: box unticked clears") << LineRule::A << false << 3 << thanks << QString();
    QTest::newRow("A: ticked, visited") << LineRule::A << true << 1 << QString() << thanks;
    QTest::newRow("A: ticked, never visited") << LineRule::A << true << 0 << howl << crying;
    // Rule B looks at the counter first: any visit gives thanks, ticked or not. At 0 the flag
    // decides, the cry when ticked and an empty line when not.
    QTest::newRow("B: visited, unticked") << LineRule::B << false << 2 << QString() << thanks;
    QTest::newRow("B: visited, ticked") << LineRule::B << true << 1 << QString() << thanks;
    QTest::newRow("B: never visited, ticked") << LineRule::B << true << 0 << QString() << crying;
    QTest::newRow("B: never visited, unticked") << LineRule::B << false << 0 << thanks << QString();
    // Rule C depends on the line already showing. At 0 visits the cry becomes the howl, while
    // thanks and an empty line come back unchanged; after a visit even the cry stays.
    QTest::newRow("C: the cry turns into the howl") << LineRule::C << true << 0 << crying << howl;
    QTest::newRow("C: visited keeps the cry") << LineRule::C << true << 1 << crying << crying;
    QTest::newRow("C: another line stays") << LineRule::C << false << 0 << thanks << thanks;
    QTest::newRow("C: empty stays") << LineRule::C << false << 0 << QString() << QString();
    QTest::newRow("Command2 delights")
        << LineRule::Delight << false << 0 << crying << QStringLiteral("ヾ(*´∀｀*)ﾉｷｬｯｷｬ♪");
    QTest::newRow("Image1 cheers") << LineRule::Cheer << true << 4 << QString()
                                   << QStringLiteral("わーいﾟ+｡:.ﾟヽ(=´▽`=)ﾉﾟ.:｡+ﾟ");
}

void TestAnnouncement::reactionLines() {
    QFETCH(LineRule, rule);
    QFETCH(bool, dontShowAgain);
    QFETCH(int, visitCount);
    QFETCH(QString, current);
    QFETCH(QString, line);
    // The counter travels through the table as an int and is narrowed here, so a row must keep it
    // within 0 to 255.
    QCOMPARE(trindle::ui::ReactionLine(rule, dontShowAgain, quint8(visitCount), current), line);
}

// A path of the pointer over the dialog, through the real mouse-move events: where the picture ends
// and what the line reads.
void TestAnnouncement::pointer_data() {
    QTest::addColumn<int>("visitCount");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("shifted");
    // Splits a row's path at single spaces into object names, visited from left to right.
    const auto path = [](const char* p) { return QString::fromLatin1(p).split(u' '); };
    QTest::newRow("picture") << 0 << false << path("Image1") << QStringLiteral("わーいﾟ+｡:.ﾟヽ(=´▽`=)ﾉﾟ.:｡+ﾟ")
                             << true;
    QTest::newRow("picture, then background")
        << 0 << false << path("Image1 frmOshirase") << QString() << false;
    QTest::newRow("picture, then Frame1")
        << 2 << true << path("Image1 Frame1") << trindle::ui::kThanksLine.toString() << false;
    QTest::newRow("picture, then Label2")
        << 0 << true << path("Image1 Label2") << trindle::ui::kCryingLine.toString() << false;
    // Check1 rewrites the line but does not put the picture back, unlike the background, Frame1
    // and Label2 in the rows above. With 2 visits and no tick the thanks come from rule B; rule A
    // would have cleared the line.
    QTest::newRow("picture, then Check1 leaves it shifted")
        << 2 << false << path("Image1 Check1") << trindle::ui::kThanksLine.toString() << true;
    QTest::newRow("picture, then Command2 leaves it shifted")
        << 0 << false << path("Image1 Command2") << QStringLiteral("ヾ(*´∀｀*)ﾉｷｬｯｷｬ♪") << true;
    QTest::newRow("picture, then Label1 changes nothing")
        << 0 << false << path("Image1 Label1") << QStringLiteral("わーいﾟ+｡:.ﾟヽ(=´▽`=)ﾉﾟ.:｡+ﾟ") << true;
    QTest::newRow("Label3 has no handler")
        << 1 << false << path("Check1 Label3") << trindle::ui::kThanksLine.toString() << false;
    // The same counter and flag give two results in one path: Check1 follows rule B and thanks,
    // then Frame1 follows rule A and clears.
    QTest::newRow("unticked, visited: Check1 thanks, Frame1 clears")
        << 2 << false << path("Check1 Frame1") << QString() << false;
    // The path has to pass Check1 first: it writes the cry that Command1, under rule C, turns into
    // the howl. Command1 alone would leave the empty line as it is.
    QTest::newRow("ticked, never visited: Command1 howls")
        << 0 << true << path("Check1 Command1") << trindle::ui::kHowlLine.toString() << false;
    // Three steps at 0 visits and ticked: Check1 cries, Command1 howls, and the background applies
    // rule A, which brings the cry back whatever line was showing.
    QTest::newRow("the howl, then background cries again")
        << 0 << true << path("Check1 Command1 frmOshirase") << trindle::ui::kCryingLine.toString() << false;
}

void TestAnnouncement::pointer() {
    QFETCH(int, visitCount);
    QFETCH(bool, ticked);
    QFETCH(QStringList, path);
    QFETCH(QString, line);
    QFETCH(bool, shifted);
    Fixture f{quint8(visitCount)};
    // Set in the state rather than by clicking Check1, since a click writes a line of its own (see
    // checkBox) before the path has begun.
    f.state.DontShowAgain = ticked;
    for (const QString& name : path) {
        // findChild searches only below the dialog, so the dialog's own name needs a branch of its
        // own.
        QWidget* over = name == u"frmOshirase" ? f.dialog.get() : f.dialog->findChild<QWidget*>(name);
        QVERIFY(over);
        // A move over a spot of the control that no child covers.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), over->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // Delivered before the call returns, so each reaction is complete when the next step
        // starts, and the event may live on the stack.
        QApplication::sendEvent(over, &move);
    }
    QCOMPARE(f.Line(), line);
    QCOMPARE(f.Picture(), shifted ? kShifted : kRest);
    if (path.contains(QStringLiteral("Image1"))) {
        QCOMPARE(f.Control("Image1")->cursor().shape(), Qt::PointingHandCursor);
        // Each path enters the picture at most once, so exactly one cursor is expected.
        QCOMPARE(f.services.handCursor.made, 1);
    }
    QVERIFY(f.Shown().isEmpty());
}

// Two moves over the picture give two messages, so a failure is reported on each move and not just
// the first. The picture still ends at kShifted: it is put at a fixed place, not moved by a step,
// which after two moves would have given (10, 30).
void TestAnnouncement::handCursorFailureStillMovesThePicture() {
    Fixture f;
    f.services.handCursor.fail = true;
    f.dialog->MouseMoveOver(u"Image1");
    f.dialog->MouseMoveOver(u"Image1");
    QCOMPARE(f.Shown(),
             (QStringList{QStringLiteral("アイコン作成エラー"), QStringLiteral("アイコン作成エラー")}));
    QCOMPARE(f.Picture(), kShifted);
    QCOMPARE(f.Line(), QStringLiteral("わーいﾟ+｡:.ﾟヽ(=´▽`=)ﾉﾟ.:｡+ﾟ"));
    QVERIFY(f.Control("Image1")->cursor().shape() != Qt::PointingHandCursor);
}

void TestAnnouncement::checkBox() {
    Fixture f(0);
    auto* check = f.Control<QCheckBox>("Check1");
    check->click();
    QVERIFY(f.state.DontShowAgain);
    QCOMPARE(f.Line(), trindle::ui::kCryingLine.toString());
    // Unticking applies no rule to the line: rule B at 0 visits and unticked would have emptied
    // it.
    check->click(); // unticked: the line stays, the flag clears
    QVERIFY(!f.state.DontShowAgain);
    QCOMPARE(f.Line(), trindle::ui::kCryingLine.toString());

    Fixture visited(2);
    visited.Control<QCheckBox>("Check1")->click();
    QCOMPARE(visited.Line(), trindle::ui::kThanksLine.toString());
}

void TestAnnouncement::pictureClicks_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("to");
    // The counter goes 1, 2, 3, 4 and the fifth click leaves it at 4. The limit stops counting but
    // does not pull a higher value down, as the row starting from 9 shows.
    QTest::newRow("five clicks from 0 give 4") << 0 << 5 << true << 4;
    QTest::newRow("one click from 3 gives 4") << 3 << 1 << true << 4;
    QTest::newRow("above 4 is not counted") << 9 << 1 << true << 9;
    QTest::newRow("a page that is not opened still counts") << 1 << 2 << false << 3;
}

void TestAnnouncement::pictureClicks() {
    QFETCH(int, from);
    QFETCH(int, clicks);
    QFETCH(bool, opens);
    QFETCH(int, to);
    Fixture f{quint8(from)};
    f.dialog->show();
    f.services.urls.succeed = opens;
    auto* picture = f.Control("Image1");
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(int(f.state.VisitCount), to);
    // Every click asks for the page, including those the counter no longer counts: five clicks
    // from 0 give five openings but a count of 4.
    QCOMPARE(f.services.urls.opened.size(), clicks);
    QCOMPARE(f.services.urls.opened.value(0), f.dialog->HomePage());
    // One box for each failed opening, so two failing clicks leave the same text twice.
    QCOMPARE(f.Shown(),
             opens ? QStringList() : QStringList(clicks, QStringLiteral("Webページを開けませんでした")));
    QVERIFY(f.dialog->isVisible()); // the dialog stays open
    QCOMPARE(f.host.calls, QStringList{QStringLiteral("hide")});
}

void TestAnnouncement::command2_data() {
    QTest::addColumn<int>("exitAnnounce");
    QTest::addColumn<int>("visitCount");
    QTest::addColumn<int>("exitAnnounceAfter");
    QTest::addColumn<int>("visitCountAfter");
    QTest::addColumn<QString>("hostCall");
    // Command2 limits the counter to 3 and leaves lower values alone. From 3 one more picture
    // click still counts, giving 4 (see pictureClicks). At start-up ExitAnnounce also goes from 0
    // to 1, while at exit it remains 2.
    QTest::newRow("start-up, 4 held at 3") << 0 << 4 << 1 << 3 << "show";
    QTest::newRow("start-up, 1 kept") << 0 << 1 << 1 << 1 << "show";
    QTest::newRow("at exit, 200 held at 3") << 2 << 200 << 2 << 3 << "close";
    QTest::newRow("at exit, 0 kept") << 2 << 0 << 2 << 0 << "close";
}

void TestAnnouncement::command2() {
    QFETCH(int, exitAnnounce);
    QFETCH(int, visitCount);
    QFETCH(int, exitAnnounceAfter);
    QFETCH(int, visitCountAfter);
    QFETCH(QString, hostCall);
    Fixture f{quint8(visitCount), quint8(exitAnnounce)};
    f.dialog->show();
    auto* command2 = f.Control<QPushButton>("Command2");
    // Only the value 2 means the showing at exit; it selects the other caption as well.
    QCOMPARE(f.dialog->ExitMode(), exitAnnounce == 2);
    QCOMPARE(command2->text(),
             exitAnnounce == 2 ? QStringLiteral("次回起動時に見る") : QStringLiteral("後でゆっくり見る(&C)"));
    // Ticked beforehand so that the check after the click proves Command2 clears the flag, rather
    // than finding it never set.
    f.state.DontShowAgain = true;
    command2->click();
    QCOMPARE(int(f.state.ExitAnnounce), exitAnnounceAfter);
    QCOMPARE(int(f.state.VisitCount), visitCountAfter);
    QVERIFY(!f.state.DontShowAgain);
    // Exactly one request follows the "hide" from loading. At start-up the dialog also closes
    // itself here, and that close must not ask for the main window a second time.
    QCOMPARE(f.host.calls, (QStringList{QStringLiteral("hide"), hostCall}));
    // At start-up the dialog closes itself; at exit the closing sequence closes it.
    QCOMPARE(f.dialog->isVisible(), exitAnnounce == 2);
}

// Command1 and the close box: at start-up the main window is shown, at exit its close is asked.
void TestAnnouncement::waysOut_data() {
    QTest::addColumn<int>("exitAnnounce");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<QString>("hostCall");
    QTest::newRow("Command1 at start-up") << 0 << false << "show";
    QTest::newRow("close box at start-up") << 0 << true << "show";
    // ExitAnnounce is 1 once Command2 has been used at start-up; leaving the dialog then still
    // counts as start-up and shows the main window.
    QTest::newRow("close box after look-later") << 1 << true << "show";
    QTest::newRow("Command1 at exit") << 2 << false << "close";
    QTest::newRow("close box at exit") << 2 << true << "close";
}

void TestAnnouncement::waysOut() {
    QFETCH(int, exitAnnounce);
    QFETCH(bool, closeBox);
    QFETCH(QString, hostCall);
    Fixture f{1, quint8(exitAnnounce)};
    f.dialog->show();
    if (closeBox)
        f.dialog->close();
    else
        f.Control<QPushButton>("Command1")->click();
    QVERIFY(!f.dialog->isVisible());
    f.dialog->close(); // a second close has no effect of its own
    // A single request after two closes: the second one would otherwise add another "show" or
    // "close" to the list.
    QCOMPARE(f.host.calls, (QStringList{QStringLiteral("hide"), hostCall}));
}

void TestAnnouncement::enterClosesItWhenItOpens() {
    Fixture f;
    f.dialog->show();
    // The key below goes to whichever widget has the focus, so this check is what ties Return to
    // Command1.
    QCOMPARE(f.dialog->focusWidget(), f.Control("Command1"));
    QTest::keyClick(f.dialog->focusWidget(), Qt::Key_Return);
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.host.calls, (QStringList{QStringLiteral("hide"), QStringLiteral("show")}));
}

// Supplies main() with the application object that widgets need. The include after it brings in
// the moc output, required because a class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_MAIN(TestAnnouncement)
#include "test_announcement.moc"
