#include "file_access.h"
#include "files/file_error.h"
#include "files/text_file_saver.h"
#include "platform/icu_code_page_converter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using trindle::files::FileError;
using trindle::files::TextFileSaver;
using trindle::platform::IcuCodePageConverter;
using namespace trindle::testing;

namespace {

mode_t ModeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

void SetMode(const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }

void Save(const QString& path, const QString& text, const QByteArray& codePage = "UTF-8") {
    const IcuCodePageConverter converter(codePage);
    TextFileSaver saver(converter);
    saver.Open(path);
    saver.WriteAndCommit(text);
}

bool SaveFails(const QString& path, const QString& text) {
    try {
        Save(path, text);
    } catch (const FileError&) {
        return true;
    }
    return false;
}

} // namespace

class TestTextFileSaver : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() {
        HonourPermissionBits();
        QVERIFY(dir_.isValid());
    }

    void replacesWithoutAddingALineEnd() {
        const QString path = Path("replace.txt");
        QVERIFY(WriteBytes(path, "a much longer old content\r\n"));
        Save(path, u"新\r\n"_s, "windows-31j");
        QCOMPARE(ReadBytes(path), QByteArray("\x90\x56\r\n"));
        // Nothing is left beside it.
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"replace.txt"_s});
        QFile::remove(path);
    }

    void nameWithoutExtensionIsKept() {
        Save(Path("noext"), u"x"_s);
        QVERIFY(QFileInfo::exists(Path("noext")));
        QVERIFY(!QFileInfo::exists(Path("noext.txt")));
    }

    // Replacing a file keeps every permission bit it had.
    void keepsPermissionBits_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("private") << 0600;
        QTest::newRow("group readable") << 0640;
        QTest::newRow("executable") << 0755;
        QTest::newRow("others write, owner does not read") << 0266;
        QTest::newRow("set-group-id") << 02664;
    }
    void keepsPermissionBits() {
        QFETCH(int, mode);
        const QString path = Path("mode.txt");
        QVERIFY(WriteBytes(path, "old"));
        SetMode(path, mode_t(mode));
        Save(path, u"new"_s);
        QCOMPARE(int(ModeOf(path) & 07777), mode);
        SetMode(path, 0644);
        QCOMPARE(ReadBytes(path), QByteArray("new"));
        QFile::remove(path);
    }

    void newFileFollowsTheUmask() {
        const mode_t old = ::umask(027);
        Save(Path("fresh.txt"), u"x"_s);
        ::umask(old);
        QCOMPARE(int(ModeOf(Path("fresh.txt")) & 07777), 0640);
    }

    // Saving through a symbolic link writes the file it points to and leaves the link in place.
    void savesThroughASymbolicLink() {
        const QString target = Path("target.txt");
        const QString link = Path("link.txt");
        QVERIFY(WriteBytes(target, "old"));
        QVERIFY(QFile::link(target, link));
        Save(link, u"new"_s);
        QVERIFY(S_ISLNK(ModeOf(link)));
        QCOMPARE(ReadBytes(target), QByteArray("new"));
    }

    // A folder the user may not write into: an existing writable file in it is still saved, by
    // writing it directly; a new file cannot be made.
    void unwritableFolder() {
        const QString folder = Path("locked");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(WriteBytes(folder + "/existing.txt", "old old old"));
        SetMode(folder, 0555);
        Save(folder + "/existing.txt", u"new"_s);
        const bool newFileRefused = SaveFails(folder + "/new.txt", u"x"_s);
        SetMode(folder, 0755);
        QCOMPARE(ReadBytes(folder + "/existing.txt"), QByteArray("new"));
        QVERIFY(newFileRefused);
        QVERIFY(!QFileInfo::exists(folder + "/new.txt"));
    }

    // What cannot be saved fails, and what was there stays as it was.
    void refuses_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only file") << u"read-only"_s;
        QTest::newRow("directory") << u"directory"_s;
        QTest::newRow("FIFO") << u"fifo"_s;
        QTest::newRow("device") << u"/dev/null"_s;
        QTest::newRow("missing folder") << u"missing/new.txt"_s;
    }
    void refuses() {
        QFETCH(QString, kind);
        QString path = Path(kind);
        if (kind == u"read-only") {
            QVERIFY(WriteBytes(path, "old"));
            SetMode(path, 0444);
        } else if (kind == u"directory") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        } else if (kind.startsWith(u'/')) {
            path = kind;
        }
        const mode_t before = ModeOf(path);
        QVERIFY(SaveFails(path, u"new"_s));
        QCOMPARE(ModeOf(path), before);
        if (kind == u"read-only") {
            SetMode(path, 0644);
            QCOMPARE(ReadBytes(path), QByteArray("old"));
        }
    }

    // Run by test_text_file_saver_full_disk, which mounts a filesystem of 256 KiB at
    // TRINDLE_TINY_FS: a save that does not fit fails, and the old file is still whole.
    void fullDisk() {
        const QString tiny = qEnvironmentVariable("TRINDLE_TINY_FS");
        if (tiny.isEmpty())
            QSKIP("needs the tiny filesystem of test_text_file_saver_full_disk");
        const QByteArray old(100 * 1024, 'o');
        const QString path = tiny + "/old.txt";
        QVERIFY(WriteBytes(path, old));
        const QString big(200 * 1024, u'n');

        QVERIFY(SaveFails(path, big));
        QCOMPARE(ReadBytes(path), old);
        QCOMPARE(QDir(tiny).entryList(QDir::Files | QDir::Hidden), QStringList{u"old.txt"_s});

        // Where the file has to be written directly, the failure is still reported.
        SetMode(tiny, 0555);
        const bool directFails = SaveFails(path, QString(400 * 1024, u'n'));
        SetMode(tiny, 0755);
        QVERIFY(directFails);
    }
};

QTEST_GUILESS_MAIN(TestTextFileSaver)
#include "test_text_file_saver.moc"
