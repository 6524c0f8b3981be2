// A file whose text passes the most a pane holds (2.2 GB of Japanese UTF-8: about 1.1 G UTF-16
// units, under the units a text may have, but past 2^31 bytes) is refused with the open's own
// message, and both panes keep their texts. Slow: it writes and reads the whole file.
#include "main_window_harness.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using trindle::tests::MainWindowHarness;

class TestOpenPast2Gb : public QObject {
    Q_OBJECT
private slots:
    void refusedWithTheOpensMessage() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("large.txt"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray line =
                QStringLiteral("日本語の文章です。全角　空白も入ります\r\n").toUtf8().repeated(1 << 14);
            for (qint64 written = 0; written < 2'200'000'000; written += line.size())
                QCOMPARE(file.write(line), line.size());
        }
        MainWindowHarness h;
        h.window->Text1()->StoreText(u"upper");
        h.window->Text2()->StoreText(u"lower");
        h.fileDialogs.ChooseNext(path);
        h.window->MenuItem(u"mnuOpen")->trigger();
        QCOMPARE(h.Shown(), QStringList{QStringLiteral("W:ファイルを開けませんでした。")});
        QCOMPARE(h.window->Text1()->Text(), QStringLiteral("upper"));
        QCOMPARE(h.window->Text2()->Text(), QStringLiteral("lower"));
    }
};

QTEST_MAIN(TestOpenPast2Gb)
#include "test_open_past_2gb.moc"
