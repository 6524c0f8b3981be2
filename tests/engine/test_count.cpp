/*
 * Checks CountChars against three literal rows, which pin down that a CR LF pair adds nothing to
 * the count, that a lone CR adds one, and that a null string counts as zero.
 */
#include "engine/text_engine.h"

#include <QTest>

using namespace trindle::engine;

class TestCount : public QObject {
    Q_OBJECT
private slots:
    void countChars_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("lone CR counts") << QStringLiteral("a\rb") << 3;
        QTest::newRow("CR LF does not") << QStringLiteral("a\r\nb") << 2;
    }
    void countChars() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(CountChars(text), expected);
    }
};

QTEST_APPLESS_MAIN(TestCount)
#include "test_count.moc"
