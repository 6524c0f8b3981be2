/*
 * Checks how TextFileLoader turns a file's bytes into text, using Qt Test's data-driven slots: a
 * slot ending in _data fills a table, and the slot of the same name runs once per row and fetches
 * the columns by name. Encoding tests read fixture files through an ICU converter, and the round
 * trip also sends the text back through TextFileSaver. The other tests build their own files in
 * one temporary directory that lives as long as the test object. Rows share that directory, so a
 * test either uses a distinct file name per row or removes its file at the end.
 */
#include "encoding/icu_code_page_converter.h"
#include "file_access.h"
#include "files/file_error.h"
#include "files/text_file_loader.h"
#include "files/text_file_saver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using trindle::files::FileError;
using trindle::files::TextFileLoader;
using trindle::files::TextFileSaver;
using trindle::platform::IcuCodePageConverter;
using namespace trindle::testing;

class TestTextFileLoader : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() {
        // Must run before the rows with unreadable files: mode bits do not hold back a process
        // running as root, and those rows would then test nothing.
        HonourPermissionBits();
        QVERIFY(dir_.isValid());
    }

    // Each fixture loads as the expected text and saves back byte for byte: every line break, NUL,
    // byte order mark and the absence of a final line end survive.
    void roundTrip_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("expected");
        // U+E000 and U+E757 are the first and last code points of the user-defined area, so both
        // ends of that mapping are covered.
        QTest::newRow("shift_jis, CR LF, user-defined area")
            << u"sjis_crlf.txt"_s << QByteArray("windows-31j")
            << u"日本語のテキスト\r\n全角　空白と半角 空白\r\n半角ｶﾀｶﾅ①ⅰ～－∥￢\r\n外字\uE000\uE757\r\n"_s;
        // The _s literal carries its own length, so the embedded NUL does not end the expected
        // text early.
        QTest::newRow("shift_jis, CR and LF alone, NUL, tab, backspace")
            << u"sjis_mixed_breaks.txt"_s << QByteArray("windows-31j")
            << u"行一\r行二\n行三\r\n\n\r\r\n終わり\0タブ\tBS\b"_s;
        QTest::newRow("euc-jp, LF, half-width kana, JIS X 0212")
            << u"eucjp_lf.txt"_s << QByteArray("EUC-JP")
            << u"日本語のテキスト\nＥＵＣ・ＪＰ\n半角ｶﾀｶﾅ\n補助漢字丂\n"_s;
        QTest::newRow("euc-jp, CR LF, no final line end")
            << u"eucjp_crlf.txt"_s << QByteArray("EUC-JP") << u"一行目\r\n二行目\r\n三行目"_s;
        // The mark stays in the loaded text as U+FEFF; that is how the saver can write it back
        // without being told about it.
        QTest::newRow("utf-8 with byte order mark, mixed breaks, NUL")
            << u"utf8_bom_mixed.txt"_s << QByteArray("UTF-8")
            << u"\uFEFFテキスト\r\nline\rcr\nlf \U0001F600 \0end"_s;
        QTest::newRow("utf-8, CR LF")
            << u"utf8_crlf.txt"_s << QByteArray("UTF-8") << u"日本語\r\n한국어\r\nEnglish\r\n"_s;
    }
    void roundTrip() {
        QFETCH(QString, fixture);
        QFETCH(QByteArray, codePage);
        QFETCH(QString, expected);
        const IcuCodePageConverter converter(codePage);
        // QFINDTESTDATA gives an empty string when the fixture is not found; checking here keeps
        // that apart from a loader failure.
        const QString source = QFINDTESTDATA(u"fixtures/"_s + fixture);
        QVERIFY(!source.isEmpty());

        const std::optional<QString> text = TextFileLoader(converter).Load(source);
        QVERIFY(text);
        // Compared before saving, because a wrong mapping that is undone on the way back would
        // still give identical bytes.
        QCOMPARE(*text, expected);

        const QString copy = Path(u"copy-"_s + fixture);
        TextFileSaver saver(converter);
        saver.Open(copy);
        saver.WriteAndCommit(*text);
        QCOMPARE(ReadBytes(copy), ReadBytes(source));
    }

    // Bytes the code page does not define, and a sequence cut off by the end of the file, read as
    // U+FFFD; the rest of the file is not disturbed.
    void brokenFilesLoad_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shift_jis cut off after a lead byte")
            << u"sjis_truncated.txt"_s << QByteArray("windows-31j") << u"行末\r\nあ\uFFFD"_s;
        QTest::newRow("shift_jis undefined bytes and a bad trail byte")
            << u"sjis_invalid_bytes.txt"_s << QByteArray("windows-31j") << u"A\uFFFDB\uFFFDC\uFFFD D\uFFFD"_s;
        // The whole unfinished sequence becomes one U+FFFD, not one for each byte left over.
        QTest::newRow("euc-jp cut off inside a three-byte sequence")
            << u"eucjp_truncated.txt"_s << QByteArray("EUC-JP") << u"行末\nあ\uFFFD"_s;
        QTest::newRow("utf-8 cut off inside a sequence")
            << u"utf8_truncated.txt"_s << QByteArray("UTF-8") << u"\uFEFF行末\nあ\uFFFD"_s;
    }
    void brokenFilesLoad() {
        QFETCH(QString, fixture);
        QFETCH(QByteArray, codePage);
        QFETCH(QString, expected);
        const IcuCodePageConverter converter(codePage);
        // The optional is compared with the string directly, so a result of nullopt fails as well.
        QCOMPARE(TextFileLoader(converter).Load(QFINDTESTDATA(u"fixtures/"_s + fixture)), expected);
    }

    void zeroByteFileLoadsNothing_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("readable") << 0644;
        QTest::newRow("unreadable") << 0000;
    }
    // At mode 0000 the file cannot be opened for reading, yet Load must return nullopt, not throw.
    // The loader therefore has to learn that the size is zero before it opens the file, which is
    // also why no event may run.
    void zeroByteFileLoadsNothing() {
        QFETCH(int, mode);
        const QString path = Path(u"empty.txt"_s);
        QVERIFY(WriteBytes(path, {}));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
        int events = 0;
        const IcuCodePageConverter utf8("UTF-8");
        QCOMPARE(TextFileLoader(utf8, [&events] { ++events; }).Load(path), std::nullopt);
        QCOMPARE(events, 0);
        // Removal depends on the directory's permissions, not the file's, so it works at mode 0000
        // too.
        QFile::remove(path);
    }

    // A path that is no ordinary file fails at once: nothing is read, nothing blocks.
    void refusesWhatIsNoOrdinaryFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("directory") << u"directory"_s;
        QTest::newRow("FIFO without a writer") << u"fifo"_s;
        QTest::newRow("endless device") << u"/dev/zero"_s;
        // A device also reports size zero, so the file type has to be checked before the
        // empty-file shortcut; otherwise this row would return nullopt.
        QTest::newRow("empty device") << u"/dev/null"_s;
        QTest::newRow("missing file") << u"missing"_s;
        QTest::newRow("unreadable file") << u"unreadable"_s;
    }
    // The kind serves both as file name and as choice of setup. "missing" matches no branch, so
    // its path is never created. A loader that opened the FIFO in blocking mode would hang here,
    // not fail.
    void refusesWhatIsNoOrdinaryFile() {
        QFETCH(QString, kind);
        QString path = Path(kind);
        if (kind == u"directory")
            QVERIFY(QDir().mkpath(path));
        else if (kind == u"fifo")
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        else if (kind == u"unreadable")
            QVERIFY(WriteBytes(path, "text") && QFile::setPermissions(path, {}));
        else if (kind.startsWith(u'/'))
            path = kind;
        const IcuCodePageConverter utf8("UTF-8");
        QVERIFY_THROWS_EXCEPTION(FileError, TextFileLoader(utf8).Load(path));
    }

    // The limit is inclusive: five characters load with a limit of 5 and throw with 4. The text is
    // ASCII, so its byte count and its QString length are the same.
    void refusesTextOverTheLimit() {
        const QString path = Path(u"long.txt"_s);
        QVERIFY(WriteBytes(path, "12345"));
        const IcuCodePageConverter utf8("UTF-8");
        QCOMPARE(TextFileLoader(utf8, {}, 5).Load(path), u"12345"_s);
        QVERIFY_THROWS_EXCEPTION(FileError, TextFileLoader(utf8, {}, 4).Load(path));
    }

    // Events run once the file is open and once it is closed. What they do to the path after the
    // open no longer matters, except a file cut short, which fails rather than loading in part.
    void eventsWhileLoading_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("loads");
        QTest::newRow("nothing") << u"nothing"_s << true;
        QTest::newRow("file deleted once open") << u"delete"_s << true;
        QTest::newRow("file cut short once open") << u"truncate"_s << false;
    }
    void eventsWhileLoading() {
        QFETCH(QString, change);
        QFETCH(bool, loads);
        const QString path = Path(u"events.txt"_s);
        QVERIFY(WriteBytes(path, "0123456789"));
        int events = 0;
        // Acts only on the first call, when the file is already open; later calls just count.
        // Deleting removes the name while the open descriptor still reaches all ten bytes, whereas
        // truncating to 4 takes six of them away from the reader.
        auto processEvents = [&] {
            if (++events != 1)
                return;
            if (change == u"delete")
                QFile::remove(path);
            else if (change == u"truncate")
                QFile::resize(path, 4);
        };
        const IcuCodePageConverter utf8("UTF-8");
        const TextFileLoader loader(utf8, processEvents);
        if (loads) {
            QCOMPARE(loader.Load(path), u"0123456789"_s);
            QCOMPARE(events, 2);
        } else {
            QVERIFY_THROWS_EXCEPTION(FileError, loader.Load(path));
            // The exception leaves Load before the event that follows closing, so only the first
            // one was counted.
            QCOMPARE(events, 1);
        }
        // In the delete row the file is already gone; remove then just returns false, which is
        // ignored.
        QFile::remove(path);
    }
};

QTEST_GUILESS_MAIN(TestTextFileLoader)
#include "test_text_file_loader.moc"
