// The clean-up commands and reverse on the upper pane's own bytes: the lower pane gets exactly what the
// recipe gives on the upper pane's text read out as UTF-16, the same questions are asked, and the upper text
// is never read out. Texts with display breaks (long lines, and one edited after its store so that its bytes
// are checked again), every line end, both spaces, backspaces, tabs, emoji, and a text stored with a lone
// surrogate.
#include "main_window_harness.h"

#include "engine/text_engine.h"
#include "tests/long_text.h"

#include <QTest>

using trindle::tests::MainWindowHarness;
using namespace Qt::Literals::StringLiterals;
namespace engine = trindle::engine;

namespace {

struct Command {
    int button;
    engine::CleanupCommand command;
};

const Command kCommands[] = {
    {1, engine::CleanupCommand::RemoveSpaces},      {2, engine::CleanupCommand::RemoveCrLf},
    {13, engine::CleanupCommand::RemoveCr},         {14, engine::CleanupCommand::RemoveLf},
    {15, engine::CleanupCommand::RemoveBackspaces}, {16, engine::CleanupCommand::RemoveTabs}};

} // namespace

class TestCleanupOnPaneBytes : public QObject {
    Q_OBJECT
private slots:
    void sameAsTheTextsUtf16_data();
    void sameAsTheTextsUtf16();
    void reverseSameAsTheTextsUtf16_data();
    void reverseSameAsTheTextsUtf16();
};

void TestCleanupOnPaneBytes::sameAsTheTextsUtf16_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("answer");
    const QString mixed = u"日本語のテキスト text\t12\r\n全角　空白 and\rlone\ncr\bx 😀"_s;
    QTest::newRow("every target") << mixed << false << "Y";
    QTest::newRow("every target, the question declined") << mixed << false << "N";
    QTest::newRow("nothing to remove") << u"日本語"_s << false << "Y";
    QTest::newRow("line ends only") << u"\r\r\n\n\r\n\n\r"_s << false << "Y";
    QTest::newRow("full-width spaces, backspaces, tabs")
        << u"\u3000\u3000 \b\t\u3001\u3000\b"_s << false << "Y";
    QTest::newRow("emoji") << u"😀 👨\u200D👩\u200D👧\u3000🇯🇵\t"_s << false << "Y";
    QTest::newRow("long lines (display breaks)") << LongText(u"長い行 long　line\t\b😀"_s, 6000) + u"\r\n"_s +
                                                        LongText(mixed, 3000) + LongText(u"x "_s, 5000)
                                                 << false << "Y";
    QTest::newRow("long line edited after its store")
        << LongText(u"長い行 long　line\t\b"_s, 9000) << true << "Y";
    QTest::newRow("lone surrogate") << u"a "_s + QChar(0xD800) + u"\u3000b\r\n"_s + QChar(0xDC00) << false
                                    << "Y";
}

void TestCleanupOnPaneBytes::sameAsTheTextsUtf16() {
    QFETCH(QString, text);
    QFETCH(bool, edit);
    QFETCH(QString, answer);
    for (const Command& c : kCommands) {
        MainWindowHarness h;
        h.upper->StoreText(text);
        if (edit) {
            h.upper->SetSelection(4000, 3);
            h.upper->ReplaceSelection(u"\u3000挿入 \r\n"_s);
        }
        const QString upper = h.upper->Text();
        int asked = 0;
        const std::optional<QString> expected =
            engine::EvaluateRecipe(engine::RecipeFor(c.command), upper, [&](QStringView) {
                ++asked;
                return answer == u"Y";
            });
        h.upper->textReads = 0;
        h.Script(answer);

        h.Click(c.button);

        // The lengths come from the units counted on the bytes, before the text is ever read out.
        const QString lower = expected.value_or(QString());
        const QString where = u"button %1: length %2 of %3, %4 without CR LF pairs"_s.arg(c.button)
                                  .arg(h.lower->TextLength())
                                  .arg(lower.size())
                                  .arg(h.lower->CountChars());
        QVERIFY2(h.lower->TextLength() == lower.size(), qPrintable(where));
        QVERIFY2(h.lower->CountChars() == lower.size() - 2 * lower.count(u"\r\n"_s), qPrintable(where));
        QVERIFY2(h.lower->Text() == lower, qPrintable(where));
        QVERIFY2(h.Shown().size() == asked, qPrintable(where));
        QVERIFY2(h.upper->textReads == 0, qPrintable(where));
        QCOMPARE(h.upper->Text(), upper);
    }
}

// Reverse takes the bytes' way where every character stands alone (the display breaks of a wrapped
// pane left out), and the old way otherwise; the result and the refusal are the same either way.
void TestCleanupOnPaneBytes::reverseSameAsTheTextsUtf16_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("onBytes");
    QTest::newRow("mixed") << u"日本語のテキスト text\t12\r\n全角　空白 and\rlone\ncr\bx "_s << true;
    QTest::newRow("refused") << u"\b\t =&;>%#(+@_~' +=%1;K_\\0t$r!j]-8* \bd=4<@h+_*\tE*>2\\y=~};\b"_s << true;
    QTest::newRow("lone surrogate") << u"a "_s + QChar(0xD800) + u"\r\nb"_s << true;
    QTest::newRow("emoji") << u"ab😀\r\nc"_s << false;
    QTest::newRow("long line (display breaks)") << LongText(u"長い行 long　line\t"_s, 6000) << true;
    QTest::newRow("rows with a CR LF between them")
        << LongText(u"長い行 long　line\r\n"_s, 600) + LongText(u"x"_s, 900) << true;
}

void TestCleanupOnPaneBytes::reverseSameAsTheTextsUtf16() {
    QFETCH(QString, text);
    QFETCH(bool, onBytes);
    MainWindowHarness h;
    h.upper->StoreText(text);
    const QString upper = h.upper->Text();
    const std::optional<QString> expected = engine::ReverseText(upper);
    h.upper->textReads = 0;

    h.Click(12);

    QCOMPARE(h.lower->Text(), expected.value_or(QString()));
    QCOMPARE(h.Shown().size(), expected ? 0 : 1);
    QCOMPARE(h.upper->textReads == 0, onBytes);
}

QTEST_MAIN(TestCleanupOnPaneBytes)
#include "test_cleanup_on_pane_bytes.moc"
