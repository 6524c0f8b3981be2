// The dialog's states and transitions as one table: (state, event, condition) -> (effect, next state).
#include "replace_fixture.h"

#include <QTest>
#include <QWindow>

using namespace trindle;
using test::FakeHost;

namespace {

// Drives the replace dialog through its states: a row names a starting state, an event and a
// condition, and transition() sets up the state, applies the condition, fires the event and
// compares the outcome. The state is not stored as such; Observe() works it out from the dialog
// and the search state, both before and after the event. Conditions are applied only once the
// starting state is reached, so they cannot disturb the setup.
enum class St { Closed, ReplaceMode, SearchReady, SearchArmed };
enum class Ev { ReplaceCommand, SearchCommand, MainButton, Reset, Cancel, CloseBox, MainWindowCloses };
enum class Cond { None, WindowNotNormal, Failure };

// The order of the tests matters: without a dialog nothing else is looked at, and FindNextArmed
// counts only in search mode.
St Observe(const FakeHost& h) {
    if (!h.dialog())
        return St::Closed;
    if (!h.state.SearchMode)
        return St::ReplaceMode;
    return h.state.FindNextArmed ? St::SearchArmed : St::SearchReady;
}

const QString kReplaceCaption = QStringLiteral("置き換え(&R)");
const QString kSearchCaption = QStringLiteral("検索(&L)");
const QString kFindNextCaption = QStringLiteral("次を検索(&R)");
const QString kSearchAgainCaption = QStringLiteral("検索(&R)");
const QString kNotFound = QStringLiteral("I:検索文字はありませんでした");
const QString kNothingToReplace = QStringLiteral("I:置き換え文字はありませんでした");
const QString kError = QStringLiteral("W:検索置き換え中にエラーしました");

} // namespace

// Lets the table's columns carry these enums through QVariant. The macro has to stand outside any
// namespace, though the enums themselves are in an anonymous one.
Q_DECLARE_METATYPE(St)
Q_DECLARE_METATYPE(Ev)
Q_DECLARE_METATYPE(Cond)

class TestReplaceStates : public QObject {
    Q_OBJECT
private slots:
    void transition_data();
    void transition();
};

void TestReplaceStates::transition_data() {
    QTest::addColumn<St>("from");
    QTest::addColumn<Ev>("event");
    QTest::addColumn<Cond>("condition");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("message");   // message boxes shown by the event, "|"-joined
    QTest::addColumn<QString>("lower");     // the lower pane afterwards (it starts empty)
    QTest::addColumn<int>("foundPos");      // when open
    QTest::addColumn<QString>("caption");   // main button, when open
    QTest::addColumn<QString>("findAfter"); // find box, when open
    QTest::addColumn<St>("to");

    // For rows that end in Closed, transition() does not compare foundPos, caption or findAfter,
    // so their 0, none and "" are only placeholders.
    const auto row = [](const char* name, St from, Ev event, Cond cond, const char* upper, const char* find,
                        const QString& message, const char* lower, int foundPos, const QString& caption,
                        const char* findAfter, St to) {
        QTest::newRow(name) << from << event << cond << QString::fromUtf8(upper) << QString::fromUtf8(find)
                            << message << QString::fromUtf8(lower) << foundPos << caption
                            << QString::fromUtf8(findAfter) << to;
    };
    const QString none;
    using enum St;
    using enum Ev;
    using enum Cond;

    // Opening, and the commands while open (the main window refuses them in search mode).
    row("closed/replace command", Closed, ReplaceCommand, None, "abc", "", none, "", 0, kReplaceCaption, "",
        ReplaceMode);
    row("closed/search command", Closed, SearchCommand, None, "abc", "", none, "", 0, kSearchCaption, "",
        SearchReady);
    // No dialog exists before or after the event in this row, so the file menu check is skipped,
    // but the search state must still be clear.
    row("closed/replace command refused on an empty upper pane", Closed, ReplaceCommand, None, "", "", none,
        "", 0, none, "", Closed);
    row("replace mode/replace command", ReplaceMode, ReplaceCommand, None, "abc", "b", none, "", 0,
        kReplaceCaption, "b", ReplaceMode);
    row("replace mode/search command", ReplaceMode, SearchCommand, None, "abc", "b", none, "", 0,
        kSearchCaption, "b", SearchReady);
    row("search ready/replace command refused", SearchReady, ReplaceCommand, None, "abc", "b", none, "", 0,
        kSearchCaption, "b", SearchReady);
    row("search ready/search command refused", SearchReady, SearchCommand, None, "abc", "b", none, "", 0,
        kSearchCaption, "b", SearchReady);
    // Getting to SearchArmed already takes one click, which finds "ab" at 1; the refused command
    // must leave that position alone.
    row("search armed/replace command refused", SearchArmed, ReplaceCommand, None, "ababX", "ab", none, "", 1,
        kFindNextCaption, "ab", SearchArmed);
    row("search armed/search command refused", SearchArmed, SearchCommand, None, "ababX", "ab", none, "", 1,
        kFindNextCaption, "ab", SearchArmed);

    // The main button.
    row("replace mode/main button/occurs", ReplaceMode, MainButton, None, "Abc abc", "abc", none, "Abc x", 0,
        none, "", Closed);
    row("replace mode/main button/does not occur", ReplaceMode, MainButton, None, "Abc", "z",
        kNothingToReplace, "", 0, none, "", Closed);
    row("search ready/main button/window not normal", SearchReady, MainButton, WindowNotNormal, "ababX", "ab",
        none, "", 0, kSearchCaption, "ab", SearchReady);
    row("search ready/main button/no match", SearchReady, MainButton, None, "abc", "z", kNotFound, "", 0,
        none, "", Closed);
    // Positions count from 1. The match at 1 in "ababX" leaves three characters after it, and the
    // dialog stays open and armed. In the next row "abab" leaves only two, and the dialog closes
    // without a message, although those two would match again.
    row("search ready/main button/match with room", SearchReady, MainButton, None, "ababX", "ab", none, "", 1,
        kFindNextCaption, "ab", SearchArmed);
    row("search ready/main button/match without room", SearchReady, MainButton, None, "abab", "ab", none, "",
        0, none, "", Closed);
    // The setup click finds 1 and arms because "XXX" follows; the event's click then finds
    // nothing.
    row("search armed/main button/no further match", SearchArmed, MainButton, None, "abXXX", "ab", kNotFound,
        "", 0, none, "", Closed);
    row("search armed/main button/match with room", SearchArmed, MainButton, None, "abababXX", "ab", none, "",
        3, kFindNextCaption, "ab", SearchArmed);
    // The first click of a search does nothing when the window is not normal; this row shows that
    // later clicks go ahead.
    row("search armed/main button/window state not looked at", SearchArmed, MainButton, WindowNotNormal,
        "abababXX", "ab", none, "", 3, kFindNextCaption, "ab", SearchArmed);
    // The second match, at 3, leaves only "X", so the dialog closes without a message.
    row("search armed/main button/match without room", SearchArmed, MainButton, None, "ababX", "ab", none, "",
        0, none, "", Closed);

    // Reset.
    row("replace mode/reset", ReplaceMode, Reset, None, "abc", "b", none, "", 0, kReplaceCaption, "",
        ReplaceMode);
    row("search ready/reset", SearchReady, Reset, None, "abc", "b", none, "", 0, kSearchAgainCaption, "",
        SearchReady);
    // Reset takes the found position from 1 back to 0 and disarms, but stays in search mode.
    row("search armed/reset", SearchArmed, Reset, None, "ababX", "ab", none, "", 0, kSearchAgainCaption, "",
        SearchReady);

    // A failure after the main button's trap is armed.
    row("replace mode/main button/failure", ReplaceMode, MainButton, Failure, "abc", "b", kError, "", 0, none,
        "", Closed);
    row("search ready/main button/failure", SearchReady, MainButton, Failure, "abc", "b", kError, "", 0, none,
        "", Closed);
    row("search armed/main button/failure", SearchArmed, MainButton, Failure, "ababX", "ab", kError, "", 0,
        none, "", Closed);

    // The other ways of closing.
    const struct {
        const char* name;
        Ev event;
    } closers[] = {{"cancel", Cancel}, {"close box", CloseBox}, {"main window closes", MainWindowCloses}};
    // Three ways of closing times three open states give nine rows, with names such as "search
    // armed/close box".
    for (const auto& closer : closers) {
        row(qPrintable(QStringLiteral("replace mode/%1").arg(QLatin1String(closer.name))), ReplaceMode,
            closer.event, None, "abc", "b", none, "", 0, none, "", Closed);
        row(qPrintable(QStringLiteral("search ready/%1").arg(QLatin1String(closer.name))), SearchReady,
            closer.event, None, "abc", "b", none, "", 0, none, "", Closed);
        row(qPrintable(QStringLiteral("search armed/%1").arg(QLatin1String(closer.name))), SearchArmed,
            closer.event, None, "ababX", "ab", none, "", 0, none, "", Closed);
    }
}

void TestReplaceStates::transition() {
    QFETCH(St, from);
    QFETCH(Ev, event);
    QFETCH(Cond, condition);
    QFETCH(QString, upper);
    QFETCH(QString, find);
    QFETCH(QString, message);
    QFETCH(QString, lower);
    QFETCH(int, foundPos);
    QFETCH(QString, caption);
    QFETCH(QString, findAfter);
    QFETCH(St, to);

    FakeHost h;
    h.upper.StoreText(upper);

    // Bring the dialog into the starting state.
    switch (from) {
    case St::Closed:
        break;
    case St::ReplaceMode:
        h.ReplaceCommand();
        h.findBox()->StoreText(find);
        // Rows that start in ReplaceMode all use "x", so "Abc abc" with "abc" becomes "Abc x": the
        // capitalised word does not match because case counts.
        h.replacementBox()->StoreText(u"x");
        break;
    case St::SearchReady:
    case St::SearchArmed:
        h.SearchCommand();
        h.findBox()->StoreText(find);
        // SearchArmed needs one click more. The row's text must hold a match with room after it,
        // or the check below fails before the event is sent.
        if (from == St::SearchArmed)
            h.click("Command1");
        break;
    }
    QCOMPARE(Observe(h), from);
    // A QPointer becomes null when the dialog is destroyed, so it can later show both that an open
    // dialog is the same object and that a closed one is gone. It is null from the start for
    // Closed.
    const QPointer<ui::frmReplace> before = h.dialog();

    switch (condition) {
    case Cond::None:
        break;
    case Cond::WindowNotNormal:
        h.normal = false;
        break;
    case Cond::Failure: // reading the upper pane (replace) or moving the focus to it (search) fails
        h.upper.failReads = true;
        h.failFocus = true;
        break;
    }

    switch (event) {
    case Ev::ReplaceCommand:
        h.ReplaceCommand();
        break;
    case Ev::SearchCommand:
        h.SearchCommand();
        break;
    case Ev::MainButton:
        h.click("Command1");
        break;
    case Ev::Reset:
        h.click("Command2");
        break;
    case Ev::Cancel:
        h.click("Command3");
        break;
    case Ev::CloseBox:
        QVERIFY(h.dialog()->windowHandle());
        // Closes through the native window, as the title bar's close box would, and not through
        // the dialog's own buttons.
        h.dialog()->windowHandle()->close();
        break;
    case Ev::MainWindowCloses:
        h.controller.CloseDialog();
        break;
    }
    // Taken back before the checks, which read the upper pane themselves.
    h.upper.failReads = false;
    h.failFocus = false;

    // With no message the join is empty and equals none; a second, unexpected box would add "|"
    // and fail the row.
    QCOMPARE(h.messages.shown.join(QLatin1Char('|')), message);
    QCOMPARE(h.lower.Text(), lower);
    QCOMPARE(h.upper.Text(), upper); // the dialog never writes the upper pane
    QCOMPARE(Observe(h), to);

    if (to == St::Closed) {
        if (before)
            QVERIFY(h.fileMenuEnabled); // enabled again by every way of closing
        QCOMPARE(h.state.SearchMode, false);
        QCOMPARE(h.state.FoundPos, 0);
        QCOMPARE(h.state.FindNextArmed, false);
        QVERIFY(h.state.LockedText.isEmpty());
        // WA_DeleteOnClose destroys the dialog through a deferred delete, so pending deletes have
        // to run before the pointer can be null.
        test::FlushDeletes();
        QVERIFY(before.isNull()); // closing destroyed the dialog
        return;
    }

    if (before)
        QCOMPARE(h.dialog(), before.data()); // an open dialog is never rebuilt
    QVERIFY(!h.fileMenuEnabled);
    QCOMPARE(h.state.MatchCase, true);
    QCOMPARE(h.state.FoundPos, foundPos);
    QCOMPARE(h.button("Command1")->text(), caption);
    QCOMPARE(h.findBox()->Text(), findAfter);
    QCOMPARE(h.button("Command1")->isEnabled(), !findAfter.isEmpty());
    QCOMPARE(h.button("Command2")->isEnabled(), !findAfter.isEmpty());
    QCOMPARE(h.replacementBox()->isEnabled(), to == St::ReplaceMode);
    // Search mode holds the upper pane's text in LockedText; closing the dialog empties it again.
    if (h.state.SearchMode)
        QCOMPARE(h.state.LockedText, upper);
}

QTEST_MAIN(TestReplaceStates)
#include "test_replace_states.moc"
