// A text that starts with U+FEFF, searched and replaced: the search selects each match itself (not
// the character before it), and the replacement keeps the mark.
#include "replace_fixture.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace trindle;
using test::FakeHost;

class TestReplaceByteOrderMark : public QObject {
    Q_OBJECT
private slots:
    void searchSelectsTheMatch() {
        FakeHost h;
        const QString upper = u"\uFEFFab\uFEFFb"_s;
        h.upper.StoreText(upper);
        h.SearchCommand();
        h.findBox()->StoreText(u"b");
        h.click("Command1");
        QCOMPARE(h.upper.SelStart(), 2);
        QCOMPARE(h.upper.SelText(), u"b"_s);
        h.click("Command1");
        QCOMPARE(h.upper.SelStart(), 4);
        QCOMPARE(h.upper.SelText(), u"b"_s);
        QCOMPARE(h.upper.Text(), upper);
    }

    void replaceKeepsTheMark() {
        FakeHost h;
        h.upper.StoreText(u"\uFEFFab\uFEFF"_s);
        h.ReplaceCommand();
        h.findBox()->StoreText(u"\uFEFFa"_s); // a find text that starts with the mark, too
        h.replacementBox()->StoreText(u"\uFEFFx"_s);
        h.click("Command1");
        QCOMPARE(h.lower.Text(), u"\uFEFFxb\uFEFF"_s);
    }
};

QTEST_MAIN(TestReplaceByteOrderMark)
#include "test_replace_byte_order_mark.moc"
