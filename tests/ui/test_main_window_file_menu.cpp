// The main window's File menu: its Busy guard, the text command set after every command, and a load
// while the search dialog holds the upper pane locked.
#include "main_window_harness.h"

#include "ui/replace_controller.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using trindle::tests::MainWindowHarness;

namespace {

// Writes `bytes` to a file in `dir` and returns its path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // A short write counts as failure too. An empty `bytes` passes, since 0 bytes written equals
    // size 0, and that is how the zero-byte fixture is made. qFatal ends the whole run, so no test
    // goes on with a broken fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture file");
    return path;
}

// Stops at the first disabled command. Numbers 7, 9, 10 and 11 are not looked at, so a true result
// says nothing about them.
bool TextCommandsEnabled(const MainWindowHarness& h) {
    for (int n : {1, 2, 3, 4, 5, 6, 8, 12, 13, 14, 15, 16, 17}) {
        if (!h.Enabled(n))
            return false;
    }
    return h.window->mnuFile()->menuAction()->isEnabled();
}

} // namespace

// Qt Test calls each private slot as a test, and a slot ending in `_data` supplies the rows for
// its namesake. Every test builds its own harness, so no state carries over from one to the next.
class TestMainWindowFileMenu : public QObject {
    Q_OBJECT
private slots:
    void everyCommandEndsWithTheTextCommandsEnabled_data();
    void everyCommandEndsWithTheTextCommandsEnabled();
    void busyRefusesSilently();
    void openReplacesTheUpperTextExactly();
    void saveWritesTheChosenPane();
    void loadInSearchModeIsUndoneByTheLock();
    void waitCursorWhileReadingOrWriting_data();
    void waitCursorWhileReadingOrWriting();
};

void TestMainWindowFileMenu::everyCommandEndsWithTheTextCommandsEnabled_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("answer"); // "cancel", "empty file", or "" when no dialog is shown
    QTest::addColumn<QString>("message");
    QTest::newRow("open cancelled") << "mnuOpen"
                                    << "cancel"
                                    << "";
    QTest::newRow("open a zero-byte file") << "mnuOpen"
                                           << "empty file"
                                           << "";
    QTest::newRow("save upper, pane empty")
        << "mnu1Name"
        << "" << QStringLiteral("I:上部テキストに文字、文字列がありません。");
    QTest::newRow("save lower, pane empty")
        << "mnu2Name"
        << "" << QStringLiteral("I:下部テキストに文字、文字列がありません。");
}

void TestMainWindowFileMenu::everyCommandEndsWithTheTextCommandsEnabled() {
    QFETCH(QString, item);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    MainWindowHarness h;
    QTemporaryDir dir;
    // The upper pane empty and the text commands off, as after a reset.
    h.window->DisableTextCommands();
    // The save rows have an empty `answer` and queue nothing, because an empty pane has to be
    // reported before any dialog comes up.
    if (answer == u"cancel")
        h.fileDialogs.CancelNext();
    else if (answer == u"empty file")
        h.fileDialogs.ChooseNext(WriteFile(dir, QStringLiteral("empty.txt"), {}));

    h.window->MenuItem(item)->trigger();

    QVERIFY(TextCommandsEnabled(h));
    // An empty `message` stands for no message at all, so it maps to an empty list and not to a
    // list holding one empty string.
    QCOMPARE(h.Shown(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(h.window->Text1()->Text(), QString());
    QCOMPARE(h.state.Busy, false);
    QCOMPARE(h.fileDialogs.Pending(), 0);
}

void TestMainWindowFileMenu::busyRefusesSilently() {
    MainWindowHarness h;
    // Only the upper pane gets text. The lower one stays empty, which would normally bring up a
    // message for mnu2Name, so the silence checked below also shows that the Busy guard comes
    // before the empty-pane check.
    h.window->Text1()->StoreText(u"x");
    h.state.Busy = true;
    for (const char* item : {"mnuOpen", "mnu1Name", "mnu2Name"})
        h.window->MenuItem(QString::fromLatin1(item))->trigger();
    QCOMPARE(h.fileDialogs.OpenDialogsShown() + h.fileDialogs.SaveDialogsShown(), 0);
    QCOMPARE(h.state.SaveTarget, quint8(0));
    QCOMPARE(h.Shown(), QStringList());
    // A refused command must leave the flag set, as it belongs to the work already in progress.
    QCOMPARE(h.state.Busy, true);
}

void TestMainWindowFileMenu::openReplacesTheUpperTextExactly() {
    MainWindowHarness h;
    QTemporaryDir dir;
    // Mixes CRLF, a lone CR, a lone LF and an embedded NUL, so any newline conversion or cut at
    // the NUL changes the result.
    h.fileDialogs.ChooseNext(WriteFile(dir, QStringLiteral("a.txt"), "a\r\nb\rc\n\0d"_qba));
    h.window->MenuItem(u"mnuOpen")->trigger();
    // The length 9 is given explicitly because a view that stopped at the NUL would hold just the
    // 7 characters before it.
    QCOMPARE(h.window->Text1()->Text(), QStringView(u"a\r\nb\rc\n\0d", 9).toString());
    QVERIFY(TextCommandsEnabled(h));
}

void TestMainWindowFileMenu::saveWritesTheChosenPane() {
    MainWindowHarness h;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lower"));
    h.window->Text1()->StoreText(u"upper");
    // The panes hold different texts, so saving the wrong one shows up in the file.
    h.window->Text2()->StoreText(u"lower\r\n");
    h.fileDialogs.ChooseNext(path);
    h.window->MenuItem(u"mnu2Name")->trigger();
    QCOMPARE(h.state.SaveTarget, quint8(2));
    QFile file(path);
    // Opened without QIODevice::Text, so the comparison sees the CRLF bytes as they are on disk.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "lower\r\n"_qba);
}

void TestMainWindowFileMenu::loadInSearchModeIsUndoneByTheLock() {
    MainWindowHarness h;
    QTemporaryDir dir;
    h.window->Text1()->StoreText(u"locked text");
    h.window->Command(4)->click();
    QVERIFY(h.state.SearchMode);
    h.fileDialogs.ChooseNext(WriteFile(dir, QStringLiteral("b.txt"), "other"));
    // The load runs with a valid file chosen, yet the upper pane must read as it did before.
    // Closing the search dialog then has to end search mode and leave the text commands enabled.
    h.window->MenuItem(u"mnuOpen")->trigger();
    QCOMPARE(h.window->Text1()->Text(), QStringLiteral("locked text"));
    h.window->Replace().CloseDialog();
    QVERIFY(!h.state.SearchMode);
    QVERIFY(TextCommandsEnabled(h));
}

// The wait cursor shows from the dialog's close to the end of the file work, on success, failure
// and when the program closes meanwhile; neither the dialog nor a message is shown under it.
void TestMainWindowFileMenu::waitCursorWhileReadingOrWriting_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("file"); // "good", "missing" (open fails, save into a missing folder), "cancel"
    QTest::addColumn<bool>("closeWhileWorking");
    // `sets` is how often the wait cursor is put up and `boxes` how many messages appear.
    // Cancelling gives 0 and 0, as no file work follows; closing meanwhile still sets the cursor
    // once but shows no message.
    QTest::addColumn<int>("sets");
    QTest::addColumn<int>("boxes");

    QTest::newRow("open") << "mnuOpen"
                          << "good" << false << 1 << 0;
    QTest::newRow("open fails") << "mnuOpen"
                                << "missing" << false << 1 << 1;
    QTest::newRow("open cancelled") << "mnuOpen"
                                    << "cancel" << false << 0 << 0;
    QTest::newRow("open: the program closes meanwhile") << "mnuOpen"
                                                        << "good" << true << 1 << 0;
    QTest::newRow("save") << "mnu1Name"
                          << "good" << false << 1 << 0;
    QTest::newRow("save fails") << "mnu1Name"
                                << "missing" << false << 1 << 1;
    QTest::newRow("save: the program closes meanwhile") << "mnu1Name"
                                                        << "good" << true << 1 << 0;
}

void TestMainWindowFileMenu::waitCursorWhileReadingOrWriting() {
    QFETCH(QString, item);
    QFETCH(QString, file);
    QFETCH(bool, closeWhileWorking);
    QFETCH(int, sets);
    QFETCH(int, boxes);
    MainWindowHarness h;
    QTemporaryDir dir;
    h.window->Text1()->StoreText(u"text");
    // Clears what building the window may have counted, so `sets` covers the command alone.
    h.services.waitCursor.Reset();
    // The folder "no" is never created, so the same path fails for both opening and saving. A good
    // open needs an existing file, while a good save gets a path that does not exist yet.
    if (file == u"cancel")
        h.fileDialogs.CancelNext();
    else if (file == u"missing")
        h.fileDialogs.ChooseNext(dir.filePath(QStringLiteral("no/such.txt")));
    else if (item == u"mnuOpen")
        h.fileDialogs.ChooseNext(WriteFile(dir, QStringLiteral("a.txt"), "abc"));
    else
        h.fileDialogs.ChooseNext(dir.filePath(QStringLiteral("b.txt")));
    // Stays -1 if the callback never runs, which is what the cancelled row expects; otherwise it
    // must become 0, meaning no wait cursor at the moment of choice.
    int cursorAtDialog = -1;
    h.fileDialogs.OnChosen([&](const QString&) {
        cursorAtDialog = h.services.waitCursor.Depth();
        // The close arrives among the pending events that the command lets through while it works.
        if (closeWhileWorking)
            QTimer::singleShot(0, [&h] { h.services.processEnd.End(); });
    });

    h.window->MenuItem(item)->trigger();

    QCOMPARE(cursorAtDialog, file == u"cancel" ? -1 : 0);
    // Nothing here runs the event loop after trigger(), so the zero timer must have fired inside
    // the command for this to hold.
    QCOMPARE(h.services.processEnd.Ending(), closeWhileWorking);
    // The depth has to return to 0 on every path, including failure and closing.
    QCOMPARE(h.services.waitCursor.Depth(), 0);
    QCOMPARE(h.services.waitCursor.sets, sets);
    // Parentheses build `boxes` elements of value 0: one message gives {0}, none gives an empty
    // vector. Each message must thus have appeared at cursor depth 0.
    QCOMPARE(h.cursorWhileShown, std::vector<int>(std::size_t(boxes), 0));
    QCOMPARE(int(h.messages.Shown().size()), boxes);
    QVERIFY(!h.state.Busy);
}

// The Q_OBJECT class lives in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestMainWindowFileMenu)
#include "test_main_window_file_menu.moc"
