// The UTF-16 counts over UTF-8 bytes, checked against QString on random texts that mix one-,
// two-, three- and four-byte characters (so the eight-byte scan meets characters split across words).
#include "platform/utf8_units.h"

#include <QRandomGenerator>
#include <QString>
#include <QTest>

using trindle::platform::Utf16UnitsIn;
using trindle::platform::Utf8OffsetOfUnits;

namespace {

QString RandomText(QRandomGenerator& random, int characters) {
    static const char32_t kPool[] = {U'a',      U'\r',     U'\n',     U'\0',
                                     U'\u00e9', U'\u3000', U'\u65e5', U'\U0001F600'};
    QString text;
    for (int i = 0; i < characters; ++i) {
        const char32_t c = kPool[random.bounded(int(std::size(kPool)))];
        text += QString::fromUcs4(&c, 1);
    }
    return text;
}

} // namespace

class TestUtf8Units : public QObject {
    Q_OBJECT
private slots:
    void countsMatchQString() {
        QRandomGenerator random(20261222);
        for (int round = 0; round < 300; ++round) {
            const QString text = RandomText(random, random.bounded(0, 80));
            const QByteArray utf8 = text.toUtf8();
            QCOMPARE(Utf16UnitsIn(utf8.constData(), utf8.size()), text.size());
        }
    }

    // Every unit position maps to the byte offset of the same prefix; a position inside a pair
    // goes before it, or after it when rounding up.
    void offsetsMatchPrefixes() {
        QRandomGenerator random(7);
        for (int round = 0; round < 200; ++round) {
            const QString text = RandomText(random, random.bounded(1, 60));
            const QByteArray utf8 = text.toUtf8();
            for (qsizetype units = 0; units <= text.size() + 2; ++units) {
                const bool inPair = units < text.size() && text.at(units).isLowSurrogate();
                const qsizetype down = inPair ? units - 1 : std::min(units, text.size());
                const qsizetype up = inPair ? units + 1 : std::min(units, text.size());
                std::int64_t passed = -1;
                QCOMPARE(Utf8OffsetOfUnits(utf8.constData(), utf8.size(), units, false, &passed),
                         text.left(down).toUtf8().size());
                QCOMPARE(passed, down);
                QCOMPARE(Utf8OffsetOfUnits(utf8.constData(), utf8.size(), units, true),
                         text.left(up).toUtf8().size());
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestUtf8Units)
#include "test_utf8_units.moc"
