// The dialog's handlers through their examples: replace results, search steps by the room rule, the
// case box, the length limits, the pre-fill, the File menu, the error trap and closing itself.
#include "replace_fixture.h"

#include <QTest>

using namespace trindle;
using test::FakeHost;

namespace {

// Drives the search and replace dialog through its controller, with FakeHost standing in for the
// main window. A test stores text in the upper pane, opens the dialog with ReplaceCommand or
// SearchCommand, which do nothing while that pane is empty, then fills the boxes and clicks
// controls by object name. Results are read from the panes, the shared state and the recorded
// messages. Closing drops the dialog from the controller at once but leaves its deletion posted,
// so the lifetime tests watch it through a QPointer and call FlushDeletes.
const QString kNotFound = QStringLiteral("I:検索文字はありませんでした");

QString Repeat(const QString& unit, int times) { return unit.repeated(times); }

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. Tests build a
// fresh FakeHost for each case, so no dialog, state or message carries over.
class TestReplaceDialog : public QObject {
    Q_OBJECT
private slots:
    void replace_data();
    void replace();
    void search_data();
    void search();
    void caseBoxTakesEffectAtTheNextComparison();
    void editedFindTextIsSearchedFromAfterTheMatch();
    void resetThenSearchStartsAgainFromTheTop();
    void resetFollowsTheFindBoxAlone();
    void boxLimits_data();
    void boxLimits();
    void preFill_data();
    void preFill();
    void searchWhileOpenForReplacing();
    void searchWhileOpenTakesTheSelection();
    void fileMenuEnabledAfterClosingWithAnEmptiedUpperPane();
    void failureAfterTheStoreKeepsTheResult();
    void waitCursorWhileSearchingOrReplacing_data();
    void waitCursorWhileSearchingOrReplacing();
    void closingInsideTheClickHandlerDestroysTheDialog();
    void closedMeanwhileByTheMainWindow();
    void closedMeanwhileDuringTheLimitMessage();
    void reopeningBeforeTheDeletionBuildsANewDialog();
};

// Replace: one click writes the result into the lower pane and closes the dialog.
void TestReplaceDialog::replace_data() {
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("caseBoxTicked");
    QTest::addColumn<QString>("lower");
    QTest::newRow("case kept") << "Abc abc"
                               << "abc"
                               << "x" << false << "Abc x";
    QTest::newRow("case ignored") << "Abc abc"
                                  << "abc"
                                  << "x" << true << "x x";
    // Matching goes on after the end of the previous match: the first two units become b and the
    // single a left over cannot match, which gives ba.
    QTest::newRow("occurrences do not overlap") << "aaa"
                                                << "aa"
                                                << "b" << false << "ba";
    QTest::newRow("empty replacement removes") << "a-b--c"
                                               << "-"
                                               << "" << false << "abc";
    // Ignoring case affects the comparison alone. The text copied around the match comes from the
    // original, not from a case-folded copy.
    QTest::newRow("ignoring case keeps the rest's case") << "xAbCx"
                                                         << "abc"
                                                         << "-" << true << "x-x";
    // The pair matches as two units, so the lone CR and the lone LF stay in the result.
    QTest::newRow("CR LF as a find text") << "a\r\nb\rc\n"
                                          << "\r\n"
                                          << "" << false << "ab\rc\n";
    // The CR inside a CR LF pair is matched too, which leaves its LF behind: a CR LF b turns into
    // a + LF b.
    QTest::newRow("lone CR as a find text") << "a\r\nb\rc\n"
                                            << "\r"
                                            << "+" << false << "a+\nb+c\n";
    // The emoji takes two UTF-16 units. A position counted in characters would cut the text in the
    // wrong place here.
    QTest::newRow("after a surrogate pair") << "😀ab😀"
                                            << "b😀"
                                            << "!" << false << "😀a!";
}

void TestReplaceDialog::replace() {
    QFETCH(QString, upper);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(bool, caseBoxTicked);
    QFETCH(QString, lower);

    FakeHost h;
    h.upper.StoreText(upper);
    h.ReplaceCommand();
    h.findBox()->StoreText(find);
    h.replacementBox()->StoreText(replacement);
    if (caseBoxTicked)
        h.caseBox()->click();
    // The flag is the opposite of the tick: a ticked box means ignoring case, so MatchCase is true
    // as long as the box is left alone.
    QCOMPARE(h.state.MatchCase, !caseBoxTicked);
    h.click("Command1");

    QCOMPARE(h.lower.Text(), lower);
    QCOMPARE(h.upper.Text(), upper);
    QVERIFY(h.messages.shown.isEmpty());
    // The controller has let go of the dialog by the time the click returns, although the object
    // itself may still await deletion.
    QVERIFY(!h.dialog());
}

// Search: each click selects the next match; the dialog closes when the room rule fails.
void TestReplaceDialog::search_data() {
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("caseBoxTicked");
    // Positions are zero-based UTF-16 units. A row without a message expects the last selection to
    // close the dialog; a row with one expects a further click that finds nothing.
    QTest::addColumn<QList<int>>("selStarts"); // the selection start after each click until it closes
    QTest::addColumn<QString>("message");      // shown by one more click after the last selection
    // In these rows the dialog stays open after a match only if more units follow it than the find
    // text has. After the match at 0, abab leaves 2 units for a find text of 2, so it closes;
    // ababX leaves 3 and stays open.
    QTest::newRow("abab: no second offer of a match that ends the text")
        << "abab"
        << "ab" << false << QList<int>{0} << QString();
    QTest::newRow("ababX: two matches") << "ababX"
                                        << "ab" << false << QList<int>{0, 2} << QString();
    // The next search starts one unit after the start of the match, so matches may overlap here,
    // unlike in replacing. After 0 and 1 there are 4 and 3 units left; after 2 only 2 are left and
    // the dialog closes.
    QTest::newRow("aaaaaa/aa: one unit after each match")
        << "aaaaaa"
        << "aa" << false << QList<int>{0, 1, 2} << QString();
    QTest::newRow("ABC/b exact: not found") << "ABC"
                                            << "b" << false << QList<int>{} << kNotFound;
    QTest::newRow("ABC/b ignoring case") << "ABC"
                                         << "b" << true << QList<int>{1} << QString();
    // Three units follow the match, so the dialog stays open, and it takes a second click to
    // report that nothing more is found.
    QTest::newRow("abXXX: no further match") << "abXXX"
                                             << "ab" << false << QList<int>{0} << kNotFound;
    // The match starts at 6: two units for each emoji and two for the CR LF.
    QTest::newRow("after surrogate pairs and CR LF") << "😀\r\n😀abXX"
                                                     << "ab" << false << QList<int>{6} << QString();
    // The lone CR at 1 is no match. The pair starts at 3 and the match ends at 6, leaving 3 units
    // for a find text of 3, so the dialog closes.
    QTest::newRow("a find text with a CR LF") << "a\rb\r\nbXXX"
                                              << "\r\nb" << false << QList<int>{3} << QString();
}

void TestReplaceDialog::search() {
    QFETCH(QString, upper);
    QFETCH(QString, find);
    QFETCH(bool, caseBoxTicked);
    QFETCH(QList<int>, selStarts);
    QFETCH(QString, message);

    FakeHost h;
    h.upper.StoreText(upper);
    h.SearchCommand();
    h.findBox()->StoreText(find);
    if (caseBoxTicked)
        h.caseBox()->click();

    // The positions are checked as the clicks go; the pane's selection is compared at the end.
    QList<int> foundStarts;
    QList<int> selected;
    QList<int> selectedLengths;
    // One click for each expected selection, plus one for the message if the row has one.
    const int clicks = int(selStarts.size()) + (message.isEmpty() ? 0 : 1);
    for (int click = 1; click <= clicks; ++click) {
        // Once the dialog is gone the button lookup gives null, and clicking would dereference it,
        // so the test has to stop here.
        QVERIFY2(h.dialog(), "closed too early");
        h.click("Command1");
        // The click that reports no match selects nothing new, so recording it would add the
        // previous selection a second time.
        if (h.messages.shown.isEmpty()) {
            selected << h.upper.SelStart();
            selectedLengths << h.upper.SelLength();
        }
        // The button can be read only while the dialog exists. FoundPos is one-based, hence the
        // subtraction to compare it with selection starts.
        if (h.dialog()) {
            QCOMPARE(h.button("Command1")->text(), QStringLiteral("次を検索(&R)"));
            foundStarts << h.state.FoundPos - 1;
        }
    }
    QVERIFY2(!h.dialog(), "still open after the last match");
    QCOMPARE(h.messages.shown.join(QLatin1Char('|')), message);
    // The click that closes the dialog is not recorded in foundStarts. Without a message that
    // click is also the last match, so the last start is dropped; with a message every match left
    // the dialog open.
    QCOMPARE(foundStarts, message.isEmpty() ? selStarts.mid(0, selStarts.size() - 1) : selStarts);
    QCOMPARE(h.upper.Text(), upper);
    QCOMPARE(h.upperFocused, int(selStarts.size())); // every match is shown in the focused upper pane
    QCOMPARE(selected, selStarts);
    // Each selection must span the whole find text, counted in UTF-16 units, so a CR LF in it
    // counts as two.
    QCOMPARE(selectedLengths, QList<int>(selStarts.size(), int(find.size())));
}

void TestReplaceDialog::caseBoxTakesEffectAtTheNextComparison() {
    // Both passes share the first match, so the difference in the second one comes from the tick
    // alone.
    for (const bool tick : {false, true}) {
        FakeHost h;
        h.upper.StoreText(u"abABabXXXX");
        h.SearchCommand();
        h.findBox()->StoreText(u"ab");
        h.click("Command1");
        QCOMPARE(h.state.FoundPos, 1);
        if (tick)
            h.caseBox()->click();
        h.click("Command1");
        // The second search starts at index 1. Ignoring case it meets AB at index 2, giving 3;
        // with exact case it passes over that and finds ab at index 4, giving 5.
        QCOMPARE(h.state.FoundPos, tick ? 3 : 5);
    }
}

void TestReplaceDialog::editedFindTextIsSearchedFromAfterTheMatch() {
    FakeHost h;
    h.upper.StoreText(u"abcabcXXXX");
    h.SearchCommand();
    h.findBox()->StoreText(u"abc");
    h.click("Command1");
    QCOMPARE(h.state.FoundPos, 1);
    h.findBox()->StoreText(u"c");
    h.click("Command1");
    // The c at index 2 lies inside the first match. Resuming behind the end of that match would
    // have found the c at index 5 and given 6.
    QCOMPARE(h.state.FoundPos, 3);
    QVERIFY(h.dialog());
}

void TestReplaceDialog::resetThenSearchStartsAgainFromTheTop() {
    FakeHost h;
    h.upper.StoreText(u"abababXX");
    h.SearchCommand();
    h.findBox()->StoreText(u"ab");
    h.click("Command1");
    h.click("Command1");
    QCOMPARE(h.state.FoundPos, 3);
    h.click("Command2");
    QCOMPARE(h.button("Command1")->text(), QStringLiteral("検索(&R)"));
    // Reset empties the find box, so it needs a text again before the main button can search.
    h.findBox()->StoreText(u"ab");
    h.click("Command1");
    // Had the old position survived the reset, the search would have gone on to the ab at index 4
    // and given 5.
    QCOMPARE(h.state.FoundPos, 1);
}

void TestReplaceDialog::resetFollowsTheFindBoxAlone() {
    FakeHost h;
    h.upper.StoreText(u"abc");
    h.ReplaceCommand();
    QVERIFY(!h.button("Command1")->isEnabled());
    h.replacementBox()->StoreText(u"x");
    // Text in the replacement box alone does not enable the reset button, yet a reset clears both
    // boxes.
    QVERIFY(!h.button("Command2")->isEnabled());
    h.findBox()->StoreText(u"b");
    QVERIFY(h.button("Command2")->isEnabled());
    h.click("Command2");
    QVERIFY(h.findBox()->IsEmpty());
    QVERIFY(h.replacementBox()->IsEmpty());
    QVERIFY(!h.button("Command1")->isEnabled());
    QVERIFY(!h.button("Command2")->isEnabled());
}

// Longer than 60000 units: the message, then the box is emptied (the store's own pass ends there).
void TestReplaceDialog::boxLimits_data() {
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // The two boxes have different wordings for the same limit, so a message also tells which box
    // refused the text.
    const QString findMessage = QStringLiteral("I:最長60000文字以下までです");
    const QString replacementMessage = QStringLiteral("I:60000文字以下までです");
    QTest::newRow("find 60000") << QByteArray("Text1") << Repeat(u"a"_qs, 60000) << QString();
    QTest::newRow("find 60001") << QByteArray("Text1") << Repeat(u"a"_qs, 60001) << findMessage;
    // The limit counts UTF-16 units: 30000 CR LF pairs are 60000 units and still fit. One more CR
    // makes 60001.
    QTest::newRow("find 60000 with CR LF") << QByteArray("Text1") << Repeat(u"\r\n"_qs, 30000) << QString();
    QTest::newRow("find 60001 with CR LF")
        << QByteArray("Text1") << Repeat(u"\r\n"_qs, 30000) + u"\r"_qs << findMessage;
    // 30000 emoji make 60000 units, so the added a is what goes over the limit, although there are
    // only 30001 characters.
    QTest::newRow("find 60001 with surrogate pairs")
        << QByteArray("Text1") << Repeat(u"😀"_qs, 30000) + u"a"_qs << findMessage;
    QTest::newRow("replacement 60000") << QByteArray("Text2") << Repeat(u"a"_qs, 60000) << QString();
    QTest::newRow("replacement 60001") << QByteArray("Text2") << Repeat(u"a"_qs, 60001) << replacementMessage;
    QTest::newRow("replacement 60001 with CR LF")
        << QByteArray("Text2") << u"\n"_qs + Repeat(u"\r\n"_qs, 30000) << replacementMessage;
}

void TestReplaceDialog::boxLimits() {
    QFETCH(QByteArray, box);
    QFETCH(QString, text);
    QFETCH(QString, message);

    FakeHost h;
    h.upper.StoreText(u"abc");
    h.ReplaceCommand();
    auto* target = h.control<platform::ExactTextEdit>(box.constData());
    // The main button depends on the find box, so that box needs a text before the check that the
    // replacement box leaves the button enabled.
    if (box == "Text2")
        h.findBox()->StoreText(u"b");
    target->StoreText(text);

    // Comparing the joined list also proves that emptying the box after a refusal shows no second
    // message.
    QCOMPARE(h.messages.shown.join(QLatin1Char('|')), message);
    const bool accepted = message.isEmpty();
    QCOMPARE(target->Text(), accepted ? text : QString());
    if (box == "Text1") {
        QCOMPARE(h.button("Command1")->isEnabled(), accepted);
        QCOMPARE(h.button("Command2")->isEnabled(), accepted);
    } else {
        QVERIFY(h.button("Command1")->isEnabled()); // the replacement box enables nothing
    }
}

// The find box takes the upper pane's selection when it opens, through its change rule.
void TestReplaceDialog::preFill_data() {
    QTest::addColumn<bool>("search");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("message");
    QTest::newRow("replace, no selection") << false << "abc" << 1 << 0 << "" << QString();
    // Start 1 and length 4 cover CR, LF, y and CR. The pre-fill must keep both kinds of line end
    // as they are.
    QTest::newRow("replace, CR LF and a lone CR") << false << "x\r\ny\rz" << 1 << 4 << "\r\ny\r" << QString();
    QTest::newRow("search, after a surrogate pair") << true << "😀ab" << 2 << 2 << "ab" << QString();
    QTest::newRow("search, 60000 units")
        << true << Repeat(u"a"_qs, 60002) << 1 << 60000 << Repeat(u"a"_qs, 60000) << QString();
    // A selection one unit too long gets the same treatment as a typed text: the message appears
    // and the box ends up empty.
    QTest::newRow("search, 60001 units") << true << Repeat(u"a"_qs, 60002) << 1 << 60001 << ""
                                         << QStringLiteral("I:最長60000文字以下までです");
}

void TestReplaceDialog::preFill() {
    QFETCH(bool, search);
    QFETCH(QString, upper);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, find);
    QFETCH(QString, message);

    FakeHost h;
    h.upper.StoreText(upper);
    // The selection has to be in place before the command runs, because the dialog takes it over
    // while opening.
    h.upper.SetSelection(selStart, selLength);
    search ? h.SearchCommand() : h.ReplaceCommand();

    QCOMPARE(h.messages.shown.join(QLatin1Char('|')), message);
    QCOMPARE(h.findBox()->Text(), find);
    QCOMPARE(h.button("Command1")->isEnabled(), !find.isEmpty());
}

void TestReplaceDialog::searchWhileOpenForReplacing() {
    FakeHost h;
    h.upper.StoreText(u"xabxxxx");
    h.ReplaceCommand();
    ui::frmReplace* dialog = h.dialog();
    h.findBox()->StoreText(u"AB");
    h.replacementBox()->StoreText(u"zz");
    h.caseBox()->click();
    // Taken after the first opening, so the later comparison shows whether the second command
    // touched the File menu again.
    const QList<bool> fileMenuCalls = h.fileMenuCalls;

    h.SearchCommand();
    // Switching to search reuses the open dialog. With nothing selected in the upper pane, both
    // texts and the tick survive, and only the replacement box is disabled.
    QCOMPARE(h.dialog(), dialog);
    QCOMPARE(h.fileMenuCalls, fileMenuCalls); // no second load handler
    QVERIFY(h.state.SearchMode);
    QCOMPARE(h.state.LockedText, u"xabxxxx"_qs);
    QCOMPARE(h.state.MatchCase, false);
    QVERIFY(h.caseBox()->isChecked());
    QCOMPARE(h.findBox()->Text(), u"AB"_qs);
    QCOMPARE(h.replacementBox()->Text(), u"zz"_qs);
    QVERIFY(!h.replacementBox()->isEnabled());
    QCOMPARE(h.button("Command1")->text(), QStringLiteral("検索(&L)"));

    h.click("Command1"); // ignoring case, as ticked before
    // AB matches the ab at index 1, hence 2, which shows that the retained tick still governs the
    // comparison.
    QCOMPARE(h.state.FoundPos, 2);
}

void TestReplaceDialog::searchWhileOpenTakesTheSelection() {
    FakeHost h;
    h.upper.StoreText(u"xab\r\nx");
    h.ReplaceCommand();
    h.findBox()->StoreText(u"x");
    h.upper.SetSelection(1, 4);
    h.SearchCommand();
    // A selection in the upper pane replaces the x already in the find box, even though the dialog
    // was open before.
    QCOMPARE(h.findBox()->Text(), u"ab\r\n"_qs);
}

void TestReplaceDialog::fileMenuEnabledAfterClosingWithAnEmptiedUpperPane() {
    FakeHost h;
    h.upper.StoreText(u"abc");
    h.ReplaceCommand();
    QVERIFY(!h.fileMenuEnabled);
    // The fixture's change handler ties the File menu flag to the upper pane's content by writing
    // it directly, so this step adds nothing to fileMenuCalls.
    h.upper.StoreText(u"");
    h.click("Command3");
    QVERIFY(h.fileMenuEnabled);
    // Closing enables the menu without regard to the empty upper pane: one call on opening, one on
    // closing.
    QCOMPARE(h.fileMenuCalls, (QList<bool>{false, true}));
}

void TestReplaceDialog::failureAfterTheStoreKeepsTheResult() {
    FakeHost h;
    h.upper.StoreText(u"abc");
    h.ReplaceCommand();
    h.findBox()->StoreText(u"b");
    // The lower pane stores the text and then throws, like a change handler that fails. The result
    // is therefore already in place when the controller catches the error.
    h.lower.failAfterStore = true;
    h.click("Command1");
    QCOMPARE(h.lower.Text(), u"ac"_qs);
    QCOMPARE(h.messages.shown, QStringList{QStringLiteral("W:検索置き換え中にエラーしました")});
    QVERIFY(!h.dialog());
    QVERIFY(h.fileMenuEnabled);
}

// The main button shows the wait cursor while it searches or replaces, and never under a message:
// not the not-found notice, not the failure's warning.
void TestReplaceDialog::waitCursorWhileSearchingOrReplacing_data() {
    QTest::addColumn<bool>("search");
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("failStore");
    // Tells whether the lower pane's changed signal is expected. It is true for the failing row
    // too, since that failure comes after the text is stored.
    QTest::addColumn<bool>("stored");
    QTest::newRow("replace") << false << "b" << false << true;
    // The upper pane holds abcXX, and with exact case a small x does not match the capitals.
    QTest::newRow("replace: nothing to replace") << false << "x" << false << false;
    QTest::newRow("replace: the store fails") << false << "b" << true << true;
    QTest::newRow("search: found") << true << "b" << false << false;
    QTest::newRow("search: not found") << true << "x" << false << false;
}

void TestReplaceDialog::waitCursorWhileSearchingOrReplacing() {
    QFETCH(bool, search);
    QFETCH(QString, find);
    QFETCH(bool, failStore);
    QFETCH(bool, stored);
    FakeHost h;
    h.upper.StoreText(u"abcXX");
    search ? h.SearchCommand() : h.ReplaceCommand();
    h.findBox()->StoreText(find);
    h.lower.failAfterStore = failStore;
    QList<int> atBox;
    QList<int> atStore;
    h.messages.whileShown = [&] { atBox << h.cursor.Depth(); };
    QObject::connect(&h.lower, &trindle::platform::ExactTextEdit::changed,
                     [&] { atStore << h.cursor.Depth(); });
    // Clears what opening the dialog may have recorded, so that the counts below belong to the
    // click alone.
    h.cursor.Reset();

    h.click("Command1");

    QCOMPARE(h.cursor.sets, 1);
    QCOMPARE(h.cursor.Depth(), 0);
    // One zero for each message: the wait cursor must already be released when a box appears,
    // including the warning after a failed store.
    QCOMPARE(atBox, QList<int>(h.messages.shown.size(), 0));
    // The depth is 1 during the store, so the wait cursor covers the writing of the result as well
    // as the search.
    QCOMPARE(atStore, stored ? QList<int>{1} : QList<int>{});
}

void TestReplaceDialog::closingInsideTheClickHandlerDestroysTheDialog() {
    for (const char* button : {"Command1", "Command3"}) {
        FakeHost h;
        h.upper.StoreText(u"abc");
        h.ReplaceCommand();
        h.findBox()->StoreText(u"b");
        // A QPointer turns null when its object is destroyed, which tells a dialog that was merely
        // closed from one that is gone.
        const QPointer<ui::frmReplace> dialog = h.dialog();
        h.click(button);
        QVERIFY(!h.dialog());
        test::FlushDeletes();
        QVERIFY2(dialog.isNull(), button);
    }
}

// The main window may close the dialog while one of its message boxes waits (its closing sequence
// runs from an event); the click handler must not touch the dialog once the box returns.
void TestReplaceDialog::closedMeanwhileByTheMainWindow() {
    FakeHost h;
    h.upper.StoreText(u"abc");
    h.SearchCommand();
    h.findBox()->StoreText(u"z");
    const QPointer<ui::frmReplace> dialog = h.dialog();
    // Closes and deletes the dialog while the message is up, and thus while the button's click
    // handler is still running.
    h.messages.whileShown = [&h] {
        h.controller.CloseDialog();
        test::FlushDeletes();
    };
    h.click("Command1");
    QVERIFY(dialog.isNull());
    QCOMPARE(h.messages.shown, QStringList{kNotFound});
    // A single true: the interrupted handler must not close the dialog and enable the File menu a
    // second time.
    QCOMPARE(h.fileMenuCalls, (QList<bool>{false, true}));
}

void TestReplaceDialog::closedMeanwhileDuringTheLimitMessage() {
    for (const char* box : {"Text1", "Text2"}) {
        FakeHost h;
        h.upper.StoreText(u"abc");
        h.ReplaceCommand();
        const QPointer<ui::frmReplace> dialog = h.dialog();
        h.messages.whileShown = [&h] {
            h.controller.CloseDialog();
            test::FlushDeletes();
        };
        // The message comes from the box's own change handler, so the box is destroyed with its
        // dialog before StoreText has returned.
        h.control<platform::ExactTextEdit>(box)->StoreText(Repeat(u"a"_qs, 60001));
        QVERIFY2(dialog.isNull(), box);
        QCOMPARE(h.messages.shown.size(), 1);
    }
}

void TestReplaceDialog::reopeningBeforeTheDeletionBuildsANewDialog() {
    FakeHost h;
    h.upper.StoreText(u"abc");
    h.ReplaceCommand();
    const QPointer<ui::frmReplace> first = h.dialog();
    h.findBox()->StoreText(u"b");
    h.click("Command3");
    h.SearchCommand(); // before the event loop has deleted the first dialog
    const QPointer<ui::frmReplace> second = h.dialog();
    QVERIFY(second);
    // The first dialog still exists at this point, so the two addresses cannot be equal by reuse
    // of memory.
    QVERIFY(second != first);
    QVERIFY(h.findBox()->IsEmpty());
    // Neither the find text nor anything else typed into the first dialog carries over, and the
    // new one starts with exact case.
    QCOMPARE(h.state.MatchCase, true);
    test::FlushDeletes();
    QVERIFY(first.isNull());
    QVERIFY(second);
    // The late deletion of the first dialog must not enable the File menu, because the second
    // dialog is still open and keeps it disabled.
    QVERIFY(!h.fileMenuEnabled);
}

QTEST_MAIN(TestReplaceDialog)
#include "test_replace_dialog.moc"
