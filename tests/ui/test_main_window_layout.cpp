// The main window as built: places, captions and access keys, menus, start states, tab order, look;
// the enabling rules that follow the panes; and the fixed-size rule.
#include "main_window_harness.h"

#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

using namespace std::literals;
using namespace Qt::Literals::StringLiterals;
using trindle::tests::MainWindowHarness;

// Builds the main window through a fresh harness in each test and compares what it finds with
// fixed expectations, so no state passes from one test to the next. The static tests read
// geometry, captions, menus and palette straight after construction. The enabling tests store text
// in a pane and read the buttons back at once, since the change signal does its work before the
// store returns. Tests that depend on focus, screen position or window size show the window first
// and wait for it, and use the retrying macros where the result arrives through the event loop.
class TestMainWindowLayout : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with the one below by its _data suffix and runs that test once per
    // row.
    void controlsSitAtTheirPlaces_data();
    void controlsSitAtTheirPlaces();
    void menus();
    void startStates();
    void tabOrderAndFocus();
    void look();
    void upperPaneSwitchesTheTextCommandSet();
    void lowerPaneSwitchesTheLowerPaneSet();
    void searchLockUndoesUpperEdits();
    void opensCentredOnTheScreen();
    void resizeSnapsBackInTheNormalState();
    void minimizedWindowIsLeftAloneUntilRestored();
};

void TestMainWindowLayout::controlsSitAtTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    // Only buttons are compared with the caption and access key columns, so the pane rows carry
    // empty values.
    QTest::addColumn<QKeySequence>("accessKey");

    // Twips at 15 to the pixel; neighbouring buttons and the two panes overlap by one pixel.
    QTest::newRow("Text1") << "Text1" << QRect(8, 0, 569, 201) << "" << QKeySequence();
    QTest::newRow("Text2") << "Text2" << QRect(8, 200, 569, 209) << "" << QKeySequence();
    // A button's row n in the column starts at 24 * n and is 25 high: this one covers y 0 to 24
    // and Command2 starts at 24. Command11 ends at 384 + 25 - 1 = 408, the same pixel row as Text2
    // at 200 + 209 - 1.
    QTest::newRow("Command1") << "Command1" << QRect(584, 0, 145, 25) << "スペース削除(&A)"
                              << QKeySequence(Qt::ALT | Qt::Key_A);
    QTest::newRow("Command2") << "Command2" << QRect(584, 24, 145, 25) << "CrLf(改行)削除(&B)"
                              << QKeySequence(Qt::ALT | Qt::Key_B);
    QTest::newRow("Command16") << "Command16" << QRect(584, 120, 145, 25) << "Tab(タブ)削除(&F)"
                               << QKeySequence(Qt::ALT | Qt::Key_F);
    QTest::newRow("Command17") << "Command17" << QRect(584, 216, 145, 25) << "行数(&J)"
                               << QKeySequence(Qt::ALT | Qt::Key_J);
    QTest::newRow("Command9") << "Command9" << QRect(584, 336, 145, 25) << "コピー下(&O)"
                              << QKeySequence(Qt::ALT | Qt::Key_O);
    QTest::newRow("Command10") << "Command10" << QRect(584, 360, 145, 25) << "↑上移動(&P)"
                               << QKeySequence(Qt::ALT | Qt::Key_P);
    QTest::newRow("Command11") << "Command11" << QRect(584, 384, 145, 25) << "終了(&Q)"
                               << QKeySequence(Qt::ALT | Qt::Key_Q);
}

void TestMainWindowLayout::controlsSitAtTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, accessKey);
    MainWindowHarness h;
    auto* control = h.window->centralWidget()->findChild<QWidget*>(name);
    QVERIFY(control);
    // geometry() is relative to the parent, and findChild also searches deeper levels, so the
    // expected rectangles mean something only for direct children of the central widget.
    QCOMPARE(control->parentWidget(), h.window->centralWidget());
    QCOMPARE(control->geometry(), geometry);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        // Qt derives this shortcut from the ampersand in the caption, so "(&A)" must give Alt+A.
        QCOMPARE(button->shortcut(), accessKey);
    }
}

void TestMainWindowLayout::menus() {
    MainWindowHarness h;
    // The menu bar holds the context menu too, hidden: it never shows there, and the accessibility
    // tree reaches the popup through it.
    const QList<QAction*> bar = h.window->menuBar()->actions();
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar.front()->text(), QStringLiteral("ファイル(&N)"));
    QCOMPARE(bar.front()->menu(), h.window->mnuFile());
    QVERIFY(bar.front()->isVisible());
    QCOMPARE(bar.back()->menu(), h.window->mnuMenu());
    QVERIFY(!bar.back()->isVisible());

    // Flattens a menu into strings. A separator becomes "-", and an item with a shortcut adds an
    // extra entry, so the comparisons below fail if an item in either menu gains one.
    auto captions = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions()) {
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (!a->shortcut().isEmpty())
                out << QStringLiteral("has a shortcut");
        }
        return out;
    };
    QCOMPARE(captions(h.window->mnuFile()),
             (QStringList{u"ファイル開く(&O)"_s, u"上部テキストを名前を付けて保存(&P)"_s,
                          u"下部テキストを名前を付けて保存(&Q)"_s}));
    QCOMPARE(h.window->mnuMenu()->title(), QStringLiteral("メニュー"));
    QCOMPARE(captions(h.window->mnuMenu()),
             (QStringList{u"切り取り"_s, u"コピー"_s, u"貼り付け"_s, u"削除"_s, u"-"_s, u"すべて選択"_s}));
    const auto* separator = h.window->findChild<QAction*>(u"Sep4"_s);
    QVERIFY(separator && separator->isSeparator());
}

void TestMainWindowLayout::startStates() {
    MainWindowHarness h;
    // Quit, number 11, is the one button enabled while both panes are empty.
    for (int n = 1; n <= 17; ++n)
        QCOMPARE(h.Enabled(n), n == 11);
    // The File menu starts enabled although the upper pane is empty; it is disabled only once that
    // pane has been filled and emptied again.
    QVERIFY(h.window->mnuFile()->menuAction()->isEnabled());
    QVERIFY(h.upper->isEnabled());
    QVERIFY(h.lower->isEnabled());
    QVERIFY(h.upper->IsEmpty());
    QVERIFY(h.lower->IsEmpty());
    // A default-constructed state serves as the reference, which shows that building the window
    // leaves these two fields alone.
    const trindle::app::AppState zero;
    QCOMPARE(h.state.Busy, zero.Busy);
    QCOMPARE(h.state.SearchMode, zero.SearchMode);
}

void TestMainWindowLayout::tabOrderAndFocus() {
    MainWindowHarness h;
    h.window->show();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    QTRY_COMPARE(trindle::tests::FocusedControl(), static_cast<QWidget*>(h.upper));

    const QStringList expected{u"Text1"_s,     u"Text2"_s,     u"Command1"_s,  u"Command2"_s, u"Command13"_s,
                               u"Command14"_s, u"Command15"_s, u"Command16"_s, u"Command3"_s, u"Command4"_s,
                               u"Command5"_s,  u"Command17"_s, u"Command12"_s, u"Command6"_s, u"Command7"_s,
                               u"Command8"_s,  u"Command9"_s,  u"Command10"_s, u"Command11"_s};
    QStringList chain;
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // upper pane; a do loop is needed because it starts there too. Widgets not in the expected
    // list, such as helpers inside the panes, are skipped.
    QWidget* w = h.upper;
    do {
        if (expected.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != h.upper);
    QCOMPARE(chain, expected);
}

void TestMainWindowLayout::look() {
    MainWindowHarness h;
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Trindle"));
    QVERIFY(!h.window->windowIcon().isNull());
    // An icon can be non-null and still draw nothing, so a 32 pixel rendering is asked for as
    // well.
    QVERIFY(!h.window->windowIcon().pixmap(32, 32).isNull());
    QCOMPARE(h.window->palette().color(QPalette::Window), QColor(255, 255, 255));
    QCOMPARE(h.window->Command(1)->palette().color(QPalette::Button), QColor(255, 255, 255));
    // "ＭＳ ゴシック" is asked for first; on Debian one of the Japanese fallbacks draws it.
    const QFont font = h.window->Command(1)->font();
    QCOMPARE(font.families().front(), QStringLiteral("ＭＳ ゴシック"));
    QCOMPARE(font.pointSize(), 9);
    // QFont keeps the families requested, while QFontInfo tells which one was actually matched.
    const QString drawn = QFontInfo(font).family();
    QVERIFY2(QStringList({u"ＭＳ ゴシック"_s, u"IPAGothic"_s, u"Noto Sans Mono CJK JP"_s}).contains(drawn),
             qPrintable(drawn));
    const Qt::WindowFlags flags = h.window->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
}

void TestMainWindowLayout::upperPaneSwitchesTheTextCommandSet() {
    MainWindowHarness h;
    QList<bool> seenInHandler;
    // This handler is connected after the window was built. Seeing true and then false shows that
    // the buttons are already switched when later handlers run, and that each store signals once.
    QObject::connect(h.upper, &trindle::platform::ExactTextEdit::changed,
                     [&] { seenInHandler << h.Enabled(1); });
    h.upper->StoreText(u"x");
    // Already switched when the store returns.
    for (int n : {1, 2, 3, 4, 5, 6, 8, 12, 13, 14, 15, 16, 17})
        QVERIFY2(h.Enabled(n), qPrintable(QString::number(n)));
    QVERIFY(h.window->mnuFile()->menuAction()->isEnabled());
    // These three follow the lower pane, which is still empty.
    for (int n : {7, 9, 10})
        QVERIFY(!h.Enabled(n));
    QVERIFY(h.Enabled(11));

    h.upper->StoreText(u"");
    for (int n : {1, 2, 3, 4, 5, 6, 8, 12, 13, 14, 15, 16, 17})
        QVERIFY(!h.Enabled(n));
    QVERIFY(!h.window->mnuFile()->menuAction()->isEnabled());
    QVERIFY(h.Enabled(11));
    QCOMPARE(seenInHandler, (QList<bool>{true, false}));

    // The routines leave the lower-pane set and quit alone.
    h.lower->StoreText(u"y");
    // The upper pane is empty here, so calling the routines directly shows that they act whatever
    // the pane holds and touch only their own set.
    h.window->DisableTextCommands();
    for (int n : {7, 9, 10, 11})
        QVERIFY(h.Enabled(n));
    h.window->EnableTextCommands();
    h.lower->StoreText(u"");
    for (int n : {7, 9, 10})
        QVERIFY(!h.Enabled(n));
    // Command6 was enabled by the direct call, and emptying the lower pane must not make the
    // window work out the upper set again.
    QVERIFY(h.Enabled(6));
}

void TestMainWindowLayout::lowerPaneSwitchesTheLowerPaneSet() {
    MainWindowHarness h;
    // The sv suffix keeps the length of one unit; a view made from the bare pointer would end at
    // the NUL and be empty.
    h.lower->StoreText(trindle::tests::Units(u"\0"sv)); // a NUL is text
    for (int n : {7, 9, 10})
        QVERIFY(h.Enabled(n));
    for (int n : {1, 6, 17})
        QVERIFY(!h.Enabled(n));
    // Still enabled from the start state, because a change in the lower pane does not reach the
    // File menu.
    QVERIFY(h.window->mnuFile()->menuAction()->isEnabled());
    h.lower->StoreText(u"");
    for (int n : {7, 9, 10})
        QVERIFY(!h.Enabled(n));
}

void TestMainWindowLayout::searchLockUndoesUpperEdits() {
    MainWindowHarness h;
    h.upper->StoreText(u"locked");
    // The lock is set only after the first store, with LockedText equal to the pane's text, so the
    // next edit is the first one to be undone.
    h.state.SearchMode = true;
    h.state.LockedText = QStringLiteral("locked");
    int passes = 0;
    QObject::connect(h.upper, &trindle::platform::ExactTextEdit::changed, [&] { ++passes; });
    h.upper->StoreText(u"");
    QCOMPARE(h.upper->Text(), QStringLiteral("locked"));
    QCOMPARE(passes, 2); // the edit, then the restore; the restore writes nothing more
    // The emptying edit must not leave the text commands disabled once the text is back.
    QVERIFY(h.Enabled(1));
    // LockedText still holds "locked", so it is SearchMode alone that decides whether an edit is
    // undone.
    h.state.SearchMode = false;
    h.upper->StoreText(u"free");
    QCOMPARE(h.upper->Text(), QStringLiteral("free"));
}

void TestMainWindowLayout::opensCentredOnTheScreen() {
    MainWindowHarness h;
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // The frame, title bar included, is centred in the screen area left free by panels. Integer
    // centres round, hence the tolerance of two pixels.
    const QPoint offset =
        h.window->frameGeometry().center() - h.window->screen()->availableGeometry().center();
    QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
}

void TestMainWindowLayout::resizeSnapsBackInTheNormalState() {
    MainWindowHarness h;
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QWidget* client = h.window->centralWidget();
    QTRY_COMPARE(client->size(), QSize(739, 421));
    // Taken only after the client area has its final size, as every later check compares with it.
    const QSize outer = h.window->size();
    // bottom() is the last row inside the menu bar, so the client area starts one below it, with
    // no gap or overlap.
    QCOMPARE(client->geometry().top(), h.window->menuBar()->geometry().bottom() + 1);
    // Smallest and largest size alike: what keeps every window manager from offering to maximize
    // or resize it.
    QCOMPARE(h.window->minimumSize(), outer);
    QCOMPARE(h.window->maximumSize(), outer);

    // Qt clamps resize() to the minimum and maximum size, which are equal here, so this request
    // cannot move the window off its size. The loop below therefore changes the limits themselves.
    h.window->resize(900, 700);
    QTRY_COMPARE(client->size(), QSize(739, 421));
    QCOMPARE(h.window->size(), outer);
    // A size forced on the window from outside (a window manager that ignores the hints) snaps
    // back as well.
    for (const QSize forced : {QSize(900, 700), QSize(600, 300)}) {
        // setFixedSize replaces both limits, so the window really takes the forced size, once
        // larger and once smaller. The limits must come back along with the size.
        h.window->setFixedSize(forced);
        QTRY_COMPARE(client->size(), QSize(739, 421));
        QCOMPARE(h.window->size(), outer);
        QCOMPARE(h.window->maximumSize(), outer);
    }
}

void TestMainWindowLayout::minimizedWindowIsLeftAloneUntilRestored() {
    MainWindowHarness h;
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QWidget* client = h.window->centralWidget();
    QTRY_COMPARE(client->size(), QSize(739, 421));

    h.window->showMinimized();
    QTRY_VERIFY(h.window->isMinimized());
    h.window->setFixedSize(900, 700);
    // A retrying check would pass at once here. The wait gives a wrongly queued snap-back time to
    // run before the size is read.
    QTest::qWait(50);
    QCOMPARE(h.window->size(), QSize(900, 700));

    // Nothing but the restore happens between the forced size and the check, so it must bring the
    // proper size back by itself.
    h.window->showNormal();
    QTRY_VERIFY(!h.window->isMinimized());
    QTRY_COMPARE(client->size(), QSize(739, 421));
}

// Supplies main() with an application object for the widgets. The moc include after it is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMainWindowLayout)
#include "test_main_window_layout.moc"
