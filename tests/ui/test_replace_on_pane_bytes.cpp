// The replace dialog's replace on the upper pane's own bytes: the lower pane gets exactly what
// ReplaceEvery gives on the upper pane's text read out as UTF-16, with its length known, and the
// upper text is not read out; a replace ignoring case goes the UTF-16 way. Texts with display breaks (long
// lines, occurrences running over a break), CR LF, overlapping finds, an emptied result, and nothing
// to replace, whose message shows without the wait cursor.
#include "main_window_harness.h"

#include "engine/text_engine.h"
#include "tests/long_text.h"
#include "ui/frmReplace.h"
#include "ui/replace_controller.h"

#include <QCheckBox>
#include <QTest>

using trindle::tests::MainWindowHarness;
using namespace Qt::Literals::StringLiterals;
namespace engine = trindle::engine;

namespace {

const QString kNothingToReplace = u"I:置き換え文字はありませんでした"_s;

} // namespace

class TestReplaceOnPaneBytes : public QObject {
    Q_OBJECT
private slots:
    void sameAsTheTextsUtf16_data();
    void sameAsTheTextsUtf16();
};

void TestReplaceOnPaneBytes::sameAsTheTextsUtf16_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("onBytes");
    const QString mixed = u"日本語のテキスト text\t12\r\n全角　テキスト and\rlone\ncr 😀テキスト"_s;
    QTest::newRow("Japanese, same bytes") << mixed << u"テキスト"_s << u"てきすと"_s << false << true;
    QTest::newRow("ASCII, longer") << mixed << u"t"_s << u"テ"_s << false << true;
    QTest::newRow("emoji, removed") << mixed << u"😀"_s << u""_s << false << true;
    QTest::newRow("LF, lone and in CR LF") << mixed << u"\n"_s << u"<LF>"_s << false << true;
    QTest::newRow("overlapping find") << u"aaa\r\naaaaa"_s << u"aa"_s << u"b"_s << false << true;
    QTest::newRow("emptied") << u"テテテ"_s << u"テ"_s << u""_s << false << true;
    QTest::newRow("nothing to replace") << mixed << u"英"_s << u"x"_s << false << true;
    QTest::newRow("long lines (display breaks)")
        << LongText(u"長い行 abcdefg😀"_s, 9000) + u"\r\n"_s + LongText(u"x"_s, 5000) << u"cdefg😀長い"_s
        << u"-"_s << false << true;
    QTest::newRow("long line, nothing to replace")
        << LongText(u"長い行 abcdefg"_s, 9000) << u"gfe"_s << u"-"_s << false << true;
    QTest::newRow("ignoring case") << mixed << u"TEXT"_s << u"x"_s << true << false;
}

void TestReplaceOnPaneBytes::sameAsTheTextsUtf16() {
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(bool, ignoreCase);
    QFETCH(bool, onBytes);
    MainWindowHarness h;
    h.upper->StoreText(text);
    const QString upper = h.upper->Text();
    const engine::CompareMode mode =
        ignoreCase ? engine::CompareMode::IgnoreCase : engine::CompareMode::Exact;
    const bool found = engine::FindFrom(upper, find, 1, mode) != 0;
    const QString expected = found ? engine::ReplaceEvery(upper, find, replacement, mode) : QString();
    if (text.size() > 10000) {
        const std::optional<trindle::platform::PaneUtf8> bytes = h.upper->Utf8InPlace();
        QVERIFY(bytes && !bytes->Breaks().empty());
    }

    h.Click(3);
    trindle::ui::frmReplace* dialog = h.window->Replace().Dialog();
    QVERIFY(dialog);
    dialog->findChild<trindle::platform::ExactTextEdit*>(u"Text1"_s)->StoreText(find);
    dialog->findChild<trindle::platform::ExactTextEdit*>(u"Text2"_s)->StoreText(replacement);
    if (ignoreCase)
        dialog->findChild<QCheckBox*>(u"Check1"_s)->click();
    h.upper->textReads = 0;
    dialog->findChild<QPushButton*>(u"Command1"_s)->click();

    QVERIFY(h.lower->Text() == expected);
    QCOMPARE(h.lower->TextLength(), expected.size());
    QCOMPARE(h.Shown(), found ? QStringList() : QStringList{kNothingToReplace});
    QCOMPARE(h.cursorWhileShown, std::vector<int>(found ? 0 : 1, 0));
    QCOMPARE(h.services.waitCursor.Depth(), 0);
    QCOMPARE(h.upper->textReads == 0, onBytes);
    QVERIFY(h.upper->Text() == upper);
    QVERIFY(!h.window->Replace().Dialog() || !h.window->Replace().Dialog()->isVisible());
}

QTEST_MAIN(TestReplaceOnPaneBytes)
#include "test_replace_on_pane_bytes.moc"
