// The command frame of the main window: refusals, questions and their answers, the messages, the Busy
// guard and its reset after a trapped failure.
#include "main_window_harness.h"

#include "app/lifecycle.h"
#include "ui/frmReplace.h"
#include "ui/replace_controller.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace std::literals;
using trindle::tests::MainWindowHarness;
using trindle::tests::Units;
using Mode = trindle::ui::frmMain::SearchReplaceMode;
using namespace Qt::Literals::StringLiterals;

namespace {

// The "Q:" in front is the mark MainWindowHarness::Shown() puts before a question box, so
// comparing with this string checks the kind of box as well as its wording.
const QString kOverwrite = QStringLiteral("Q:下の欄に文字があります上書きしますか？");
// Asked when CR is removed from a text that holds a CR LF pair, because half of the pair stays
// behind: "a\r\nb" becomes "a\nb".
const QString kCrLfLeavesLf =
    QStringLiteral("Q:「CrLf」があります、改行が「Lf」として残りますがよろしいですか？");
// The same question for removing LF, where the other half stays: "a\r\nb" becomes "a\rb".
const QString kCrLfLeavesCr =
    QStringLiteral("Q:「CrLf」があります、改行が「Cr」として残りますがよろしいですか？");
// Command10 writes into the upper pane, so its question has its own wording; the commands that
// write into the lower pane ask kOverwrite.
const QString kMoveUp =
    QStringLiteral("Q:上のテキストボックスに文字があります、上書きされますがよろしいですか？");

// A text holding all six line-break placeholder candidates, which reverse refuses.
const QString kUnreversible = Units(u"\b\t =&;>%#(+@_~' +=%1;K_\\0t$r!j]-8* \bd=4<@h+_*\tE*>2\\y=~};\b");

} // namespace

// Qt Test calls each slot with the _data suffix first and then runs the slot of the same name once
// per row. Each run builds its own MainWindowHarness, so pane texts, Busy and scripted answers do
// not carry over from one row to the next.
class TestMainWindowCommands : public QObject {
    Q_OBJECT
private slots:
    void refusalsAreSilent_data();
    void refusalsAreSilent();
    void quitIgnoresBusyAndSearchMode();
    void closingTheWindowClosesTheSearchDialog();
    void firstSearchWaitsForTheNormalState_data();
    void firstSearchWaitsForTheNormalState();
    void cleanupCommands_data();
    void cleanupCommands();
    void smallCommands_data();
    void smallCommands();
    void copyPutsTheExactTextOnTheClipboard_data();
    void copyPutsTheExactTextOnTheClipboard();
    void moveUp_data();
    void moveUp();
    void searchAndReplaceStopAfterTheOverwriteQuestion_data();
    void searchAndReplaceStopAfterTheOverwriteQuestion();
    void trappedFailures_data();
    void trappedFailures();
    void waitCursorWhileWorking_data();
    void waitCursorWhileWorking();
};

// Each row sets exactly one refusal condition of the button; the click must change nothing and show
// nothing, and leave Busy as it was.
void TestMainWindowCommands::refusalsAreSilent_data() {
    // The rows give the clicked button, the two pane texts and the two state flags. A button is
    // listed with an empty pane only if an empty pane is a reason for it to refuse.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<bool>("searchMode");
    QTest::addColumn<bool>("busy");

    // Buttons refused on an empty upper pane, SearchMode and Busy.
    for (int button : {1, 2, 13, 14, 15, 16, 3, 4, 5}) {
        const QByteArray b = "Command" + QByteArray::number(button);
        QTest::newRow(QByteArray(b + " upper empty").constData()) << button << ""
                                                                  << "old" << false << false;
        // This upper text holds a target for each of the clean-up buttons (space, CR LF, CR, LF,
        // tab, backspace). With the flags off they would have something to remove, so a silent
        // click here comes from the flag and not from a text with nothing to do.
        QTest::newRow(QByteArray(b + " search mode").constData()) << button << "a b\r\nc\t\b"
                                                                  << "old" << true << false;
        QTest::newRow(QByteArray(b + " busy").constData()) << button << "a b\r\nc\t\b"
                                                           << "old" << false << true;
    }
    // Buttons refused only on SearchMode and Busy.
    for (int button : {17, 12, 6, 7}) {
        // These four have no "upper empty" row because an empty upper pane does not stop them:
        // smallCommands runs the line count and reverse on an empty pane and expects a result.
        const QByteArray b = "Command" + QByteArray::number(button);
        QTest::newRow(QByteArray(b + " search mode").constData()) << button << "ab"
                                                                  << "old" << true << false;
        QTest::newRow(QByteArray(b + " busy").constData()) << button << "ab"
                                                           << "old" << false << true;
    }
    // The last three buttons depend on different panes. Command8 copies the upper pane and refuses
    // when that is empty; Command9 and Command10 take their text from the lower pane and refuse
    // when that is empty.
    QTest::newRow("Command8 search mode") << 8 << "ab"
                                          << "old" << true << false;
    QTest::newRow("Command8 upper empty") << 8 << ""
                                          << "old" << false << false;
    QTest::newRow("Command8 busy") << 8 << "ab"
                                   << "old" << false << true;
    QTest::newRow("Command9 search mode") << 9 << "ab"
                                          << "old" << true << false;
    // The upper pane keeps a text here, so the empty lower pane is the single reason to refuse.
    // With both panes empty the row could not tell which of them the handler looks at.
    QTest::newRow("Command9 lower empty") << 9 << "ab"
                                          << "" << false << false;
    QTest::newRow("Command9 busy") << 9 << "ab"
                                   << "old" << false << true;
    QTest::newRow("Command10 lower empty") << 10 << "ab"
                                           << "" << false << false;
    QTest::newRow("Command10 search mode") << 10 << "ab"
                                           << "old" << true << false;
    QTest::newRow("Command10 busy") << 10 << "ab"
                                    << "old" << false << true;
}

void TestMainWindowCommands::refusalsAreSilent() {
    QFETCH(int, button);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(bool, searchMode);
    QFETCH(bool, busy);
    MainWindowHarness h;
    // The panes are filled before the flags are set, so the preparation itself does not run with
    // Busy or SearchMode already on.
    h.upper->StoreText(upper);
    h.lower->StoreText(lower);
    h.state.SearchMode = searchMode;
    h.state.LockedText = upper;
    h.state.Busy = busy;
    // Command3 and Command4 announce themselves through this signal and may leave both panes as
    // they were, so the text checks alone would not notice that they ran. The spy must exist
    // before the click to catch the signal.
    QSignalSpy dialog(h.window.get(), &trindle::ui::frmMain::searchReplaceRequested);

    // Click() enables the button first. A disabled QPushButton ignores click(), and the test would
    // then pass without the handler's own refusal ever running.
    h.Click(button);

    QCOMPARE(h.Shown(), QStringList());
    QCOMPARE(h.upper->Text(), upper);
    QCOMPARE(h.lower->Text(), lower);
    QVERIFY(h.clipboard.calls.empty());
    QCOMPARE(dialog.count(), 0);
    // Busy is compared with the row's value, not with false: a refused click must not clear a Busy
    // that belongs to a command still at work.
    QCOMPARE(h.state.Busy, busy);
}

void TestMainWindowCommands::quitIgnoresBusyAndSearchMode() {
    MainWindowHarness h;
    // The Lifecycle is declared after the harness, so it is destroyed first, while the state, the
    // services and the window it was built on still exist.
    trindle::app::Lifecycle life(h.state, h.services.Bundle(), *h.window);
    h.window->show();
    h.state.Busy = true;
    h.state.SearchMode = true;
    // The enabled state is checked first and the button is then clicked directly. The harness's
    // Click() would enable it by force and hide a Command11 that had been switched off.
    QVERIFY(h.Enabled(11));
    h.window->Command(11)->click();
    QVERIFY(!h.window->isVisible());
    QVERIFY(h.state.Busy); // neither tested nor touched
}

void TestMainWindowCommands::cleanupCommands_data() {
    // "answers" is spelled as Script() reads it, one letter per box in the order the boxes appear.
    // An empty string means that the row expects no question.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("expectedLower");
    QTest::addColumn<QStringList>("expectedShown");

    const QStringList none;
    // Every special unit survives the commands that do not target it.
    const QString mixed = Units(u"a b\u3000c\r\nd\re\nf\tg\bh\0i\U0001F600j"sv);

    QTest::newRow("spaces, lower empty: no question")
        << 1 << mixed << ""
        << "" << Units(u"abc\r\nd\re\nf\tg\bh\0i\U0001F600j"sv) << none;
    QTest::newRow("spaces, overwrite Yes") << 1 << "a b"
                                           << "old"
                                           << "Y"
                                           << "ab" << QStringList{kOverwrite};
    QTest::newRow("spaces, overwrite No") << 1 << "a b"
                                          << "old"
                                          << "N"
                                          << "old" << QStringList{kOverwrite};
    // Cancel counts as No: the lower pane keeps its text and nothing more is asked.
    QTest::newRow("spaces, overwrite Cancel") << 1 << "a b"
                                              << "old"
                                              << "C"
                                              << "old" << QStringList{kOverwrite};
    // The overwrite question comes before the check for anything to remove. "abc" has no space, so
    // the user answers Yes and the lower pane still keeps "old", without a further box.
    QTest::newRow("spaces, pre-test fails after Yes: lower kept, no message")
        << 1 << "abc"
        << "old"
        << "Y"
        << "old" << QStringList{kOverwrite};
    QTest::newRow("spaces, pre-test fails, lower empty") << 1 << "abc"
                                                         << ""
                                                         << ""
                                                         << "" << none;
    // Only the CR directly followed by LF goes, together with its LF: "c\r\nd" becomes "cd", while
    // the lone CR after d and the lone LF after e stay.
    QTest::newRow("CR LF") << 2 << mixed << ""
                           << "" << Units(u"a b\u3000cd\re\nf\tg\bh\0i\U0001F600j"sv) << none;
    // The text has a CR and an LF, but not next to each other, so there is no pair to remove and
    // the lower pane is left alone.
    QTest::newRow("CR LF, pre-test fails") << 2 << "a\rb\nc"
                                           << ""
                                           << ""
                                           << "" << none;
    QTest::newRow("CR without CR LF: no recipe question") << 13 << "a\rb\nc"
                                                          << ""
                                                          << ""
                                                          << "ab\nc" << none;
    // Removing CR has no check for something to remove, unlike spaces, CR LF and tabs. A text
    // without CR is stored as it is, so after Yes "old" is replaced by "abc".
    QTest::newRow("CR on a text without CR: unchanged copy") << 13 << "abc"
                                                             << "old"
                                                             << "Y"
                                                             << "abc" << QStringList{kOverwrite};
    // One box is expected although the command can ask twice: the lower pane is empty, so the
    // overwrite question is skipped and the single Y answers the question about CR LF.
    QTest::newRow("CR with CR LF, lower empty, Yes")
        << 13 << mixed << ""
        << "Y" << Units(u"a b\u3000c\nde\nf\tg\bh\0i\U0001F600j"sv) << QStringList{kCrLfLeavesLf};
    // Both questions appear, the overwrite question first. The first Y belongs to it and the
    // second to the CR LF question, so swapping the two in the handler would fail on the expected
    // list.
    QTest::newRow("CR with CR LF, overwrite Yes, recipe Yes")
        << 13 << "a\r\nb"
        << "old"
        << "YY"
        << "a\nb" << QStringList{kOverwrite, kCrLfLeavesLf};
    // Agreeing to the overwrite is not enough. The pane is written after the second answer, so a
    // No there still leaves "old" in place.
    QTest::newRow("CR with CR LF, overwrite Yes, recipe No")
        << 13 << "a\r\nb"
        << "old"
        << "YN"
        << "old" << QStringList{kOverwrite, kCrLfLeavesLf};
    QTest::newRow("CR with CR LF, overwrite No: no recipe question") << 13 << "a\r\nb"
                                                                     << "old"
                                                                     << "N"
                                                                     << "old" << QStringList{kOverwrite};
    // Each LF is removed, whether it stands in a pair or alone: "a\r\nb\nc\rd" becomes "a\rbc\rd".
    // The CR of the pair and the lone CR remain.
    QTest::newRow("LF with CR LF, Yes") << 14 << "a\r\nb\nc\rd"
                                        << ""
                                        << "Y"
                                        << "a\rbc\rd" << QStringList{kCrLfLeavesCr};
    QTest::newRow("LF with CR LF, Cancel") << 14 << "a\r\nb"
                                           << ""
                                           << "C"
                                           << "" << QStringList{kCrLfLeavesCr};
    // Only the backspace character itself is taken out. It does not delete the character in front
    // of it: "g\bh" becomes "gh", not "h".
    QTest::newRow("backspaces") << 15 << mixed << ""
                                << "" << Units(u"a b\u3000c\r\nd\re\nf\tgh\0i\U0001F600j"sv) << none;
    QTest::newRow("tabs") << 16 << mixed << ""
                          << "" << Units(u"a b\u3000c\r\nd\re\nfg\bh\0i\U0001F600j"sv) << none;
    QTest::newRow("tabs, pre-test fails") << 16 << "a b"
                                          << ""
                                          << ""
                                          << "" << none;
}

// Runs one clean-up on the row's texts and checks the boxes, both panes and the state afterwards.
// Only the clicked button is enabled by force, so the enabled state of Command9 read at the end is
// the window's own decision, made from the text now in the lower pane.
void TestMainWindowCommands::cleanupCommands() {
    QFETCH(int, button);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(QString, answers);
    QFETCH(QString, expectedLower);
    QFETCH(QStringList, expectedShown);
    MainWindowHarness h;
    h.upper->StoreText(upper);
    h.lower->StoreText(lower);
    // The answers must be queued before the click, because the handler asks its questions while
    // click() is still running.
    h.Script(answers);

    h.Click(button);

    QCOMPARE(h.Shown(), expectedShown);
    QCOMPARE(h.lower->Text(), expectedLower);
    QCOMPARE(h.upper->Text(), upper);
    // A leftover answer would mean that an expected question was never asked.
    QCOMPARE(h.messages.AnswersLeft(), std::size_t(0));
    QVERIFY(!h.state.Busy);
    // The harness records Busy once for each box. Comparing with a vector of that many true values
    // checks both the count and that Busy was already set at the first question; a row with two
    // questions needs {true, true}.
    QCOMPARE(h.busyWhileShown, std::vector<bool>(std::size_t(expectedShown.size()), true));
    // The lower-pane command set follows the result.
    QCOMPARE(h.Enabled(9), !expectedLower.isEmpty());
}

// Character count, line count, reverse and the two resets.
void TestMainWindowCommands::smallCommands_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("expectedUpper");
    QTest::addColumn<QString>("expectedLower");
    QTest::addColumn<QStringList>("expectedShown");

    // The count leaves out CR LF pairs but nothing else: "a\r\nb" has four units, less two for the
    // pair, which gives 2.
    QTest::newRow("count: a CR LF b is 2") << 5 << "a\r\nb"
                                           << ""
                                           << "a\r\nb"
                                           << "" << QStringList{u"I:文字数は2です"_s};
    // A CR without an LF after it is counted like a letter, so all three units of "a\rb" count.
    QTest::newRow("count: lone CR counts") << 5 << "a\rb"
                                           << ""
                                           << "a\rb"
                                           << "" << QStringList{u"I:文字数は3です"_s};
    QTest::newRow("count: a b CR LF c") << 5 << "ab\r\nc"
                                        << "x"
                                        << "ab\r\nc"
                                        << "x" << QStringList{u"I:文字数は3です"_s};
    // The count is in UTF-16 units, not in visible characters: the emoji is a surrogate pair and
    // gives 2, the NUL gives 1, together 3.
    QTest::newRow("count: surrogate pair is 2 units")
        << 5 << Units(u"\U0001F600\0"sv) << "" << Units(u"\U0001F600\0"sv) << ""
        << QStringList{u"I:文字数は3です"_s};
    // The number of lines is the number of line breaks plus one, so an empty pane has one line and
    // is not refused.
    QTest::newRow("lines: empty pane has 1") << 17 << ""
                                             << ""
                                             << ""
                                             << "" << QStringList{u"I:1行です。"_s};
    // CR LF is one break, and a lone CR and a lone LF are one each: three breaks, four lines.
    // Counting CR and LF separately would give five.
    QTest::newRow("lines: CR LF, CR, LF each end a line") << 17 << "a\r\nb\rc\nd"
                                                          << ""
                                                          << "a\r\nb\rc\nd"
                                                          << "" << QStringList{u"I:4行です。"_s};
    // Two breaks give three lines, the last of them empty.
    QTest::newRow("lines: a final break opens a line") << 17 << "a\r\n\r\n"
                                                       << ""
                                                       << "a\r\n\r\n"
                                                       << "" << QStringList{u"I:3行です。"_s};
    // The CR LF keeps its own order while the text around it is turned round. Reversing unit by
    // unit would give "dc\n\rba", which has no CR LF in it.
    QTest::newRow("reverse replaces the lower pane without asking") << 12 << "ab\r\ncd"
                                                                    << "old"
                                                                    << "ab\r\ncd"
                                                                    << "dc\r\nba" << QStringList{};
    // An empty upper pane is a valid input for reverse: its empty result still replaces "old".
    QTest::newRow("reverse of an empty pane stores empty") << 12 << ""
                                                           << "old"
                                                           << ""
                                                           << "" << QStringList{};
    // The refusal is an information box and not a warning, because it is a normal answer of the
    // command and not a trapped failure. The lower pane must keep its text.
    QTest::newRow("reverse refused: lower unchanged")
        << 12 << kUnreversible << "old" << kUnreversible << "old"
        << QStringList{u"I:バックスペースとタブコードは同時に使えません。"_s};
    // Each reset empties its own pane and leaves the other. Both panes hold a text here, so
    // clearing the wrong one or both would show.
    QTest::newRow("reset upper asks nothing") << 6 << "abc"
                                              << "x"
                                              << ""
                                              << "x" << QStringList{};
    QTest::newRow("reset lower asks nothing") << 7 << "abc"
                                              << "x"
                                              << "abc"
                                              << "" << QStringList{};
}

void TestMainWindowCommands::smallCommands() {
    QFETCH(int, button);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(QString, expectedUpper);
    QFETCH(QString, expectedLower);
    QFETCH(QStringList, expectedShown);
    MainWindowHarness h;
    h.upper->StoreText(upper);
    h.lower->StoreText(lower);

    h.Click(button);

    // The list of boxes is compared as a whole, so a row with an empty list also checks that no
    // question was asked before the lower pane was replaced.
    QCOMPARE(h.Shown(), expectedShown);
    QCOMPARE(h.upper->Text(), expectedUpper);
    QCOMPARE(h.lower->Text(), expectedLower);
    QVERIFY(!h.state.Busy);
    QCOMPARE(h.busyWhileShown, std::vector<bool>(std::size_t(expectedShown.size()), true));
    // Both command sets follow their panes: the File menu with the upper one.
    QCOMPARE(h.Enabled(1), !expectedUpper.isEmpty());
    // The File menu is switched through its menu action, so that is what has to be read here.
    QCOMPARE(h.window->mnuFile()->menuAction()->isEnabled(), !expectedUpper.isEmpty());
    // In the "reset lower" row Click() has just enabled Command7 itself. Finding it disabled
    // afterwards shows that the window updated its buttons after the pane was emptied.
    QCOMPARE(h.Enabled(7), !expectedLower.isEmpty());
}

void TestMainWindowCommands::copyPutsTheExactTextOnTheClipboard_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("expected");

    // The text mixes what a copy could easily change: three kinds of line end, a NUL that would
    // cut a C string short, control characters, a full-width space and a surrogate pair.
    const QString exotic = Units(u"a\r\nb\rc\nd\0e\bf\tg\u3000h \U0001F600"sv);
    // The pane that is not copied holds a different text, so taking the wrong pane would show in
    // the clipboard's content.
    QTest::newRow("copy upper") << 8 << exotic << "other" << exotic;
    QTest::newRow("copy lower") << 9 << "other" << exotic << exotic;
}

void TestMainWindowCommands::copyPutsTheExactTextOnTheClipboard() {
    QFETCH(int, button);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(QString, expected);
    MainWindowHarness h;
    h.upper->StoreText(upper);
    h.lower->StoreText(lower);
    // The clipboard starts with a text of its own, so a handler that did nothing could not pass.
    h.clipboard.content = QStringLiteral("before");

    h.Click(button);

    using Op = trindle::platform::FakeClipboard::Op;
    // The exact list fixes the order and the number of calls: one clear, then one write.
    // trappedFailures makes each of these two steps fail in turn and relies on both being made.
    QCOMPARE(h.clipboard.calls, (std::vector<Op>{Op::Clear, Op::SetText}));
    QCOMPARE(h.clipboard.content, expected);
    QCOMPARE(h.Shown(), QStringList());
    QVERIFY(!h.state.Busy);
}

void TestMainWindowCommands::moveUp_data() {
    // There is no column for the lower text: the test uses the same one in each row, and an empty
    // lower pane is already covered by refusalsAreSilent.
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QStringList>("expectedShown");

    // With nothing in the upper pane there is nothing to lose, so the move happens without a
    // question.
    QTest::newRow("empty upper pane: no question") << ""
                                                   << "" << true << QStringList{};
    QTest::newRow("Yes") << "up"
                         << "Y" << true << QStringList{kMoveUp};
    QTest::newRow("No") << "up"
                        << "N" << false << QStringList{kMoveUp};
    QTest::newRow("Cancel") << "up"
                            << "C" << false << QStringList{kMoveUp};
}

void TestMainWindowCommands::moveUp() {
    QFETCH(QString, upper);
    QFETCH(QString, answers);
    QFETCH(bool, moved);
    QFETCH(QStringList, expectedShown);
    // The CR LF and the NUL check that the move carries the text over unit for unit. A text cut at
    // the NUL would end after "s".
    const QString lower = Units(u"r\r\ns\0t"sv);
    MainWindowHarness h;
    h.upper->StoreText(upper);
    h.lower->StoreText(lower);
    h.Script(answers);

    h.Click(10);

    QCOMPARE(h.Shown(), expectedShown);
    // A move both fills the upper pane and empties the lower one. After No or Cancel neither pane
    // may have changed, so both are checked in either case.
    QCOMPARE(h.upper->Text(), moved ? lower : upper);
    QCOMPARE(h.lower->Text(), moved ? QString() : lower);
    QVERIFY(!h.state.Busy);
    // After a move the lower-pane set is off and the text set is on.
    for (int n : {7, 9, 10})
        QCOMPARE(h.Enabled(n), !moved);
    // In the row with an empty upper pane these controls start without a text to work on, so here
    // the move itself must have turned them on.
    if (moved) {
        QVERIFY(h.Enabled(1));
        QVERIFY(h.window->mnuFile()->menuAction()->isEnabled());
    }
}

void TestMainWindowCommands::searchAndReplaceStopAfterTheOverwriteQuestion_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("opens");

    // Command3 and Command4 share the same steps up to the request and differ only in the mode
    // they send, so they get the same rows.
    for (int button : {3, 4}) {
        const QByteArray b = "Command" + QByteArray::number(button);
        QTest::newRow(QByteArray(b + " lower empty").constData()) << button << ""
                                                                  << "" << true;
        QTest::newRow(QByteArray(b + " overwrite Yes").constData()) << button << "old"
                                                                    << "Y" << true;
        QTest::newRow(QByteArray(b + " overwrite No").constData()) << button << "old"
                                                                   << "N" << false;
        QTest::newRow(QByteArray(b + " overwrite Cancel").constData()) << button << "old"
                                                                       << "C" << false;
    }
}

void TestMainWindowCommands::searchAndReplaceStopAfterTheOverwriteQuestion() {
    QFETCH(int, button);
    QFETCH(QString, lower);
    QFETCH(QString, answers);
    QFETCH(bool, opens);
    MainWindowHarness h;
    // The upper pane needs a text, or both buttons would refuse before reaching the question.
    h.upper->StoreText(u"abc");
    h.lower->StoreText(lower);
    h.Script(answers);
    // Busy has to be noted inside the slot. It is back to false when click() returns, so reading
    // it afterwards would not show whether it was set when the request went out.
    std::vector<std::pair<Mode, bool>> requests; // mode, Busy at that moment
    QObject::connect(h.window.get(), &trindle::ui::frmMain::searchReplaceRequested,
                     [&](Mode mode) { requests.emplace_back(mode, h.state.Busy); });

    h.Click(button);

    QCOMPARE(h.Shown(), lower.isEmpty() ? QStringList() : QStringList{kOverwrite});
    const Mode mode = button == 3 ? Mode::Replace : Mode::Search;
    using Requests = std::vector<std::pair<Mode, bool>>;
    // When the question is declined the list must be empty, and otherwise it holds exactly one
    // request. A second signal for the same click would fail the comparison too.
    const Requests expected = opens ? Requests{{mode, true}} : Requests{};
    QVERIFY(requests == expected);
    QCOMPARE(h.lower->Text(), lower);
    QVERIFY(!h.state.Busy);
}

// A failure inside a trap shows the command's own warning with Busy still set, then Busy is 0 and the
// next command runs. Handlers without a trap show nothing but still end with Busy at 0.
void TestMainWindowCommands::trappedFailures_data() {
    QTest::addColumn<int>("button");
    // The failure is a keyword that the test turns into one switch on a pane, the clipboard or the
    // message boxes. One step fails per row, so the warning can be tied to it.
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QStringList>("expectedShown");

    QTest::newRow("spaces: reading the upper pane") << 1 << "readUpper"
                                                    << ""
                                                    << "" << QStringList{u"W:スペース削除エラー"_s};
    // The question is answered before the store is tried, so the list has the question first and
    // the warning second, and "old" must survive the failure.
    QTest::newRow("spaces: storing the lower pane after Yes")
        << 1 << "storeLower"
        << "old"
        << "Y" << QStringList{kOverwrite, u"W:スペース削除エラー"_s};
    QTest::newRow("CR LF: storing the lower pane") << 2 << "storeLower"
                                                   << ""
                                                   << "" << QStringList{u"W:改行(CrLf)削除エラー"_s};
    // The lower pane is empty, so the overwrite question is skipped. The one Y answers the CR LF
    // question, and the store fails after that.
    QTest::newRow("CR: storing after the recipe question")
        << 13 << "storeLower"
        << ""
        << "Y" << QStringList{kCrLfLeavesLf, u"W:改行(CrLf)削除エラー"_s};
    // The text does contain CR LF, yet no question is expected: reading the upper pane fails
    // before the handler can find the pair and ask about it.
    QTest::newRow("LF: reading the upper pane") << 14 << "readUpper"
                                                << ""
                                                << "" << QStringList{u"W:改行(Lf)削除エラー"_s};
    QTest::newRow("backspaces: storing the lower pane")
        << 15 << "storeLower"
        << ""
        << "" << QStringList{u"W:バックスペース(BS)削除エラー"_s};
    QTest::newRow("tabs: storing the lower pane") << 16 << "storeLower"
                                                  << ""
                                                  << "" << QStringList{u"W:タブ(Tab)削除エラー"_s};
    // Failing to clear and failing to write lead to the same warning, so both steps must lie
    // inside the same trap.
    QTest::newRow("copy upper: clearing the clipboard")
        << 8 << "clipClear"
        << ""
        << "" << QStringList{u"W:クリップボードコピーエラー1"_s};
    QTest::newRow("copy upper: writing the clipboard")
        << 8 << "clipSet"
        << ""
        << "" << QStringList{u"W:クリップボードコピーエラー1"_s};
    QTest::newRow("copy lower: writing the clipboard")
        << 9 << "clipSet"
        << "low"
        << "" << QStringList{u"W:クリップボードコピーエラー2"_s};
    QTest::newRow("copy lower: reading the lower pane")
        << 9 << "readLower"
        << "low"
        << "" << QStringList{u"W:クリップボードコピーエラー2"_s};
    // Here it is the result box itself that fails. It does not appear in the expected list, and
    // the warning comes in its place.
    QTest::newRow("line count: showing the count")
        << 17 << "infoBox"
        << ""
        << "" << QStringList{u"W:行数を調べる際にエラーしました。"_s};
    // Without a trap the failure ends the command without a box. What is left to check is that
    // Busy is cleared and that the next command runs.
    QTest::newRow("character count has no trap") << 5 << "readUpper"
                                                 << ""
                                                 << "" << QStringList{};
    QTest::newRow("reverse has no trap") << 12 << "readUpper"
                                         << "old"
                                         << "" << QStringList{};
    QTest::newRow("reset lower has no trap") << 7 << "storeLower"
                                             << "old"
                                             << "" << QStringList{};
}

void TestMainWindowCommands::trappedFailures() {
    QFETCH(int, button);
    QFETCH(QString, failure);
    QFETCH(QString, lower);
    QFETCH(QString, answers);
    QFETCH(QStringList, expectedShown);
    MainWindowHarness h;
    // The text holds a target for each clean-up button used in the rows, so each reaches the step
    // that is to fail. It has 12 units, and the final count is 12 less 2 for the CR LF, which is
    // 10.
    h.upper->StoreText(Units(u"a b\u3000c\r\nd\te\bf"sv));
    h.lower->StoreText(lower);
    h.Script(answers);
    using Op = trindle::platform::FakeClipboard::Op;
    // The switch is set after both panes are filled. Set earlier, failStore would already throw in
    // the StoreText calls above.
    if (failure == u"readUpper")
        h.upper->failRead = true;
    else if (failure == u"storeLower")
        h.lower->failStore = true;
    else if (failure == u"readLower")
        h.lower->failRead = true;
    else if (failure == u"clipClear")
        h.clipboard.FailOn(Op::Clear);
    else if (failure == u"clipSet")
        h.clipboard.FailOn(Op::SetText);
    else if (failure == u"infoBox")
        h.messages.FailNext(trindle::platform::MessageKind::Information);

    h.Click(button);

    QCOMPARE(h.Shown(), expectedShown);
    // The warning must still appear under Busy, so the handler may clear the flag only after the
    // box has closed.
    QCOMPARE(h.busyWhileShown, std::vector<bool>(std::size_t(expectedShown.size()), true));
    QVERIFY(!h.state.Busy);
    // The switches must be off before the panes are used again: Text() in the next check and the
    // character count below would otherwise throw.
    h.upper->failRead = h.lower->failStore = h.lower->failRead = false;
    // A failed command leaves the lower pane with the text it had before the click, including the
    // rows where the user had agreed to overwrite it.
    QCOMPARE(h.lower->Text(), lower);

    // The next command runs normally.
    h.messages.Reset();
    // This click is the real proof that Busy was reset, since a busy window would refuse it and
    // show no box.
    h.Click(5);
    QCOMPARE(h.Shown(), QStringList{u"I:文字数は10です"_s});
}

// The wait cursor shows while a command works on the text and is gone when it ends, whichever way it
// ends; no box is ever shown under it, not even a question in the middle of the work.
void TestMainWindowCommands::waitCursorWhileWorking_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("failure"); // as trappedFailures, or "closeAtBox": the program closes
    // A box in the middle of the work makes this 2, because the cursor is taken away for the box
    // and shown again when the work goes on.
    QTest::addColumn<int>("sets");        // how often the wait cursor was shown
    QTest::addColumn<int>("boxes");
    QTest::addColumn<bool>("stores"); // a pane receives a text while the cursor shows

    QTest::newRow("spaces: stored") << 1 << "a b"
                                    << ""
                                    << ""
                                    << "" << 1 << 0 << true;
    // The overwrite question comes before the work starts, so after No the cursor has never been
    // shown.
    QTest::newRow("spaces: overwrite declined") << 1 << "a b"
                                                << "old"
                                                << "N"
                                                << "" << 0 << 1 << false;
    QTest::newRow("spaces: overwrite agreed") << 1 << "a b"
                                              << "old"
                                              << "Y"
                                              << "" << 1 << 1 << true;
    // The cursor is shown for reading the text, taken away for the CR LF question, then shown
    // again for removing and storing: two times in all, with one box.
    QTest::newRow("LF: the recipe's question in the middle") << 14 << "a\r\nb"
                                                             << ""
                                                             << "Y"
                                                             << "" << 2 << 1 << true;
    // The cursor comes back after the question even when the answer is No, so the count is still
    // 2, but nothing is stored.
    QTest::newRow("LF: the recipe's question declined") << 14 << "a\r\nb"
                                                        << ""
                                                        << "N"
                                                        << "" << 2 << 1 << false;
    // No answer is scripted. The program's end, raised while the box is open, must stop the
    // command before it stores anything, and the cursor must still be gone at the end.
    QTest::newRow("LF: the program closes at the recipe's question") << 14 << "a\r\nb"
                                                                     << ""
                                                                     << ""
                                                                     << "closeAtBox" << 2 << 1 << false;
    // The trap's warning is also a box, so the cursor has to be gone before it appears and not
    // just when the handler returns.
    QTest::newRow("spaces: failure") << 1 << "a b"
                                     << ""
                                     << ""
                                     << "readUpper" << 1 << 1 << false;
    QTest::newRow("CR LF: failure to store") << 2 << "a\r\nb"
                                             << ""
                                             << ""
                                             << "storeLower" << 1 << 1 << false;
    QTest::newRow("character count") << 5 << "abc"
                                     << ""
                                     << ""
                                     << "" << 1 << 1 << false;
    QTest::newRow("character count: the program closes at the box") << 5 << "abc"
                                                                    << ""
                                                                    << ""
                                                                    << "closeAtBox" << 1 << 1 << false;
    // There is no trap here and so no box, but the cursor shown for the count must be taken away
    // on this path as well.
    QTest::newRow("character count: failure") << 5 << "abc"
                                              << ""
                                              << ""
                                              << "readUpper" << 1 << 0 << false;
    QTest::newRow("line count") << 17 << "a\nb"
                                << ""
                                << ""
                                << "" << 1 << 1 << false;
    QTest::newRow("reverse") << 12 << "ab"
                             << "old"
                             << ""
                             << "" << 1 << 0 << true;
    // The word in the upper column makes the test store kUnreversible, which reverse turns down
    // with a box and without a store.
    QTest::newRow("reverse refused") << 12 << "refused"
                                     << ""
                                     << ""
                                     << "" << 1 << 1 << false;
    QTest::newRow("copy upper") << 8 << "ab"
                                << ""
                                << ""
                                << "" << 1 << 0 << false;
    QTest::newRow("copy upper: failure") << 8 << "ab"
                                         << ""
                                         << ""
                                         << "clipSet" << 1 << 1 << false;
    // The question comes first and the cursor is shown once afterwards, covering the writes to
    // both panes.
    QTest::newRow("move up asked") << 10 << "up"
                                   << "low"
                                   << "Y"
                                   << "" << 1 << 1 << true;
    QTest::newRow("move up declined") << 10 << "up"
                                      << "low"
                                      << "C"
                                      << "" << 0 << 1 << false;
    QTest::newRow("reset upper") << 6 << "ab"
                                 << ""
                                 << ""
                                 << "" << 1 << 0 << true;
    QTest::newRow("refused: nothing shown") << 1 << ""
                                            << ""
                                            << ""
                                            << "" << 0 << 0 << false;
}

void TestMainWindowCommands::waitCursorWhileWorking() {
    QFETCH(int, button);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(QString, answers);
    QFETCH(QString, failure);
    QFETCH(int, sets);
    QFETCH(int, boxes);
    QFETCH(bool, stores);
    MainWindowHarness h;
    h.upper->StoreText(upper == u"refused" ? kUnreversible : upper);
    h.lower->StoreText(lower);
    // Starts the cursor's record afresh once the panes are filled, so that the numbers below
    // belong to the click alone.
    h.services.waitCursor.Reset();
    h.Script(answers);
    using Op = trindle::platform::FakeClipboard::Op;
    if (failure == u"readUpper") {
        h.upper->failRead = true;
    } else if (failure == u"storeLower") {
        h.lower->failStore = true;
    } else if (failure == u"clipSet") {
        h.clipboard.FailOn(Op::SetText);
    } else if (failure == u"closeAtBox") {
        // Keeps a copy of the harness's own hook before replacing it. Without it the box would no
        // longer be noted in busyWhileShown and cursorWhileShown. It is captured by value because
        // calling h.messages.onShow from inside the new hook would call itself without end.
        const auto record = h.messages.onShow;
        h.messages.onShow = [&h, record](const trindle::platform::ShownMessage& shown) {
            record(shown);
            // The end comes after the note has been taken, so the recorded cursor depth is the one
            // from the moment the box appeared.
            h.services.processEnd.End();
        };
    }
    // Filled from the panes' changed signal, which is connected after the first texts are stored,
    // so an entry here is a change made by the command.
    std::vector<int> cursorAtStore;
    for (auto* pane : {h.upper, h.lower})
        QObject::connect(pane, &trindle::platform::ExactTextEdit::changed,
                         [&] { cursorAtStore.push_back(h.services.waitCursor.Depth()); });

    h.Click(button);

    const trindle::platform::FakeWaitCursor& cursor = h.services.waitCursor;
    QCOMPARE(cursor.Depth(), 0);
    QCOMPARE(cursor.sets, sets);
    // A depth below zero would mean that the cursor was taken away more often than it was shown.
    // The final depth alone could hide this if a later call evened it out.
    QVERIFY(std::all_of(cursor.depths.begin(), cursor.depths.end(), [](int d) { return d >= 0; }));
    // One zero per box: this checks the number of boxes and that none of them appeared under the
    // wait cursor.
    QCOMPARE(h.cursorWhileShown, std::vector<int>(std::size_t(boxes), 0));
    QCOMPARE(int(h.messages.Shown().size()), boxes);
    QCOMPARE(!cursorAtStore.empty(), stores);
    // Depth 1 means that the cursor was showing during the store, and that the command had not
    // shown it twice over.
    for (int depth : cursorAtStore)
        QCOMPARE(depth, 1);
    QVERIFY(!h.state.Busy);
}

void TestMainWindowCommands::closingTheWindowClosesTheSearchDialog() {
    MainWindowHarness h;
    trindle::app::Lifecycle life(h.state, h.services.Bundle(), *h.window);
    h.window->show();
    // The lower pane stays empty, so Command3 opens the dialog without an overwrite question and
    // no answer has to be scripted.
    h.upper->StoreText(u"abc");
    h.Click(3);
    // Checked before the window is closed; without it, the null pointer expected at the end would
    // also fit a dialog that never opened.
    QVERIFY(h.window->Replace().Dialog());
    QVERIFY(h.window->Replace().Dialog()->isVisible());
    h.window->close();
    QVERIFY(!h.window->Replace().Dialog());
    QVERIFY(h.window->mnuFile()->menuAction()->isEnabled()); // the dialog's closing handlers ran
}

// The search dialog's first search asks the real window for its state: only the normal state
// searches; minimized and maximized do nothing at all.
void TestMainWindowCommands::firstSearchWaitsForTheNormalState_data() {
    QTest::addColumn<Qt::WindowState>("state");
    QTest::addColumn<bool>("searches");
    QTest::newRow("normal") << Qt::WindowNoState << true;
    QTest::newRow("minimized") << Qt::WindowMinimized << false;
    QTest::newRow("maximized") << Qt::WindowMaximized << false;
}

void TestMainWindowCommands::firstSearchWaitsForTheNormalState() {
    QFETCH(Qt::WindowState, state);
    QFETCH(bool, searches);
    MainWindowHarness h;
    h.window->show();
    h.upper->StoreText(u"xxabxxxxxx"); // room for another match: the dialog stays open
    h.Click(4);
    trindle::ui::frmReplace* dialog = h.window->Replace().Dialog();
    QVERIFY(dialog);
    // The box is found by its object name and type. findChild returns null if either changes, and
    // the call on it would then crash instead of failing with a message.
    dialog->findChild<trindle::platform::ExactTextEdit*>(QStringLiteral("Text1"))->StoreText(u"ab");
    // The state changes after the dialog is open and filled, so the search button is the first
    // thing to meet it. Changed earlier, it could affect the opening instead.
    h.window->setWindowState(state);
    // This is the dialog's own Command1, which starts the search, not the main window's button of
    // the same name that removes spaces.
    dialog->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    // FoundPos counts from 1, with 0 for no search yet: "ab" starts at index 2 of "xxabxxxxxx",
    // which gives 3.
    QCOMPARE(h.state.FoundPos, searches ? 3 : 0);
    // The match is also selected in the upper pane, two units for "ab". After a search that did
    // not run, nothing may be selected.
    QCOMPARE(h.upper->SelLength(), searches ? 2 : 0);
    QVERIFY(h.Shown().isEmpty());
    QCOMPARE(h.window->Replace().Dialog() != nullptr, true);
}

// Creates the application object before the first slot runs, which the harness depends on because
// it builds real widgets.
QTEST_MAIN(TestMainWindowCommands)
#include "test_main_window_commands.moc"
