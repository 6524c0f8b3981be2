// The Qt clipboard service: exact plain text in and out, and no text from a clipboard that holds
// only a picture.
#include "platform/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

using trindle::platform::QtClipboard;

// Checks QtClipboard against the application's real clipboard. Text is stored through the service
// and read back, and the picture case puts its data there through QGuiApplication instead.
class TestQtClipboard : public QObject {
    Q_OBJECT
private slots:
    void textRoundTripsExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("CR LF, lone CR, lone LF") << QStringLiteral("a\r\nb\rc\nd");
        QTest::newRow("surrogate pair") << QStringLiteral("x😀y");
        QTest::newRow("tab and backspace") << QStringLiteral("\t\b");
    }
    void textRoundTripsExactly() {
        QFETCH(QString, text);
        QtClipboard clipboard;
        // Emptying first means a SetText that stored nothing cannot pass on text left by an
        // earlier row.
        clipboard.Clear();
        clipboard.SetText(text);
        QCOMPARE(clipboard.Text(), text);
    }

    void pictureOnlyGivesNoText() {
        auto* data = new QMimeData;
        // The explicit length of 8 passes exactly the PNG signature bytes. The clipboard then
        // takes ownership of the object, so the test must not delete it.
        data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
        QGuiApplication::clipboard()->setMimeData(data);
        QCOMPARE(QtClipboard().Text(), QString());
    }

    void clearedGivesNoText() {
        QtClipboard clipboard;
        clipboard.SetText(QStringLiteral("x"));
        clipboard.Clear();
        QCOMPARE(clipboard.Text(), QString());
    }
};

QTEST_MAIN(TestQtClipboard)
#include "test_qt_clipboard.moc"
