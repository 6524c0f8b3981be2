#include "encoding/icu_code_page_converter.h"
#include "file_access.h"
#include "files/file_error.h"
#include "files/text_file_saver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/xattr.h>

using namespace Qt::Literals::StringLiterals;
using trindle::files::FileError;
using trindle::files::SafeFileWriter;
using trindle::files::TextFileSaver;
using trindle::platform::IcuCodePageConverter;
using namespace trindle::testing;

Q_DECLARE_METATYPE(SafeFileWriter::Reserve)

namespace {

mode_t ModeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

void SetMode(const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }

ino_t InodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

SafeFileWriter::Method Save(const QString& path, const QString& text, const QByteArray& codePage = "UTF-8",
                            SafeFileWriter::Reserve reserve = SafeFileWriter::Reserve::Fallocate) {
    const IcuCodePageConverter converter(codePage);
    TextFileSaver saver(converter, reserve);
    saver.Open(path);
    const SafeFileWriter::Method method = saver.SaveMethod();
    saver.WriteAndCommit(text);
    return method;
}

bool SaveFails(const QString& path, const QString& text,
               SafeFileWriter::Reserve reserve = SafeFileWriter::Reserve::Fallocate) {
    try {
        Save(path, text, "UTF-8", reserve);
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
        const QString path = Path(u"replace.txt"_s);
        QVERIFY(WriteBytes(path, "a much longer old content\r\n"));
        Save(path, u"新\r\n"_s, "windows-31j");
        QCOMPARE(ReadBytes(path), QByteArray("\x90\x56\r\n"));
        // Nothing is left beside it.
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"replace.txt"_s});
        QFile::remove(path);
    }

    void nameWithoutExtensionIsKept() {
        Save(Path(u"noext"_s), u"x"_s);
        QVERIFY(QFileInfo::exists(Path(u"noext"_s)));
        QVERIFY(!QFileInfo::exists(Path(u"noext.txt"_s)));
    }

    // Replacing a file keeps every permission bit it had.
    void keepsPermissionBits_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("private") << 0600;
        QTest::newRow("group readable") << 0640;
        QTest::newRow("executable") << 0755;
        QTest::newRow("others write, owner does not read") << 0266;
        QTest::newRow("set-group-id") << 02664;
        QTest::newRow("set-user-id, the owner saving") << 04755;
    }
    void keepsPermissionBits() {
        QFETCH(int, mode);
        const QString path = Path(u"mode.txt"_s);
        QVERIFY(WriteBytes(path, "old"));
        SetMode(path, mode_t(mode));
        Save(path, u"new"_s);
        QCOMPARE(int(ModeOf(path) & 07777), mode);
        SetMode(path, 0644);
        QCOMPARE(ReadBytes(path), QByteArray("new"));
        QFile::remove(path);
    }

    // A set-ID file saved by its owner is replaced through a temporary file that takes the bits
    // along, not rewritten in place.
    void ownersSetIdFileIsReplaced_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("set-user-id") << 04755;
        QTest::newRow("set-group-id, group executable") << 02775;
        QTest::newRow("both") << 06755;
    }
    void ownersSetIdFileIsReplaced() {
        QFETCH(int, mode);
        const QString path = Path(u"set-id.txt"_s);
        QVERIFY(WriteBytes(path, "old"));
        SetMode(path, mode_t(mode));
        QCOMPARE(Save(path, u"new"_s), SafeFileWriter::Method::RenameOver);
        QCOMPARE(int(ModeOf(path) & 07777), mode);
        SetMode(path, 0644);
        QCOMPARE(ReadBytes(path), QByteArray("new"));
        QFile::remove(path);
    }

    void newFileFollowsTheUmask() {
        const mode_t old = ::umask(027);
        Save(Path(u"fresh.txt"_s), u"x"_s);
        ::umask(old);
        QCOMPARE(int(ModeOf(Path(u"fresh.txt"_s)) & 07777), 0640);
    }

    // Saving through a symbolic link writes the file it leads to and leaves the link in place:
    // relative or absolute, through a chain of links, into another folder; a dangling link's file
    // is created where it points.
    void savesThroughASymbolicLink_data() {
        QTest::addColumn<QString>("linkTarget"); // as written into the link
        QTest::addColumn<QString>("file");       // the file the bytes must reach
        QTest::addColumn<bool>("existing");
        QTest::newRow("absolute") << Path(u"target.txt"_s) << Path(u"target.txt"_s) << true;
        QTest::newRow("relative, another folder") << u"sub/target.txt"_s << Path(u"sub/target.txt"_s) << true;
        QTest::newRow("chain of two links") << u"chain.txt"_s << Path(u"target.txt"_s) << true;
        QTest::newRow("dangling") << u"sub/created.txt"_s << Path(u"sub/created.txt"_s) << false;
    }
    void savesThroughASymbolicLink() {
        QFETCH(QString, linkTarget);
        QFETCH(QString, file);
        QFETCH(bool, existing);
        QVERIFY(QDir().mkpath(Path(u"sub"_s)));
        QFile::remove(file);
        if (existing)
            QVERIFY(WriteBytes(file, "old"));
        QFile::remove(Path(u"chain.txt"_s));
        QVERIFY(QFile::link(Path(u"target.txt"_s), Path(u"chain.txt"_s)));
        const QString link = Path(u"link.txt"_s);
        QFile::remove(link);
        QVERIFY(::symlink(QFile::encodeName(linkTarget).constData(), QFile::encodeName(link).constData()) ==
                0);
        Save(link, u"new"_s);
        QVERIFY(S_ISLNK(ModeOf(link)));
        char written[512] = {};
        QVERIFY(::readlink(QFile::encodeName(link).constData(), written, sizeof written - 1) > 0);
        QCOMPARE(QFile::decodeName(written), linkTarget);
        QCOMPARE(ReadBytes(file), QByteArray("new"));
    }

    // A file with two names is rewritten in place: both names keep showing the one file.
    void hardLinksStayJoined() {
        const QString first = Path(u"first.txt"_s);
        const QString second = Path(u"second.txt"_s);
        QVERIFY(WriteBytes(first, "old old old old"));
        QVERIFY(::link(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()) == 0);
        const ino_t inode = InodeOf(first);
        QCOMPARE(Save(second, u"new"_s), SafeFileWriter::Method::InPlace);
        QCOMPARE(ReadBytes(first), QByteArray("new"));
        QCOMPARE(InodeOf(first), inode);
        QCOMPARE(InodeOf(second), inode);
        // Growing in place as well.
        Save(first, u"a newer and much longer text"_s);
        QCOMPARE(ReadBytes(second), QByteArray("a newer and much longer text"));
        QFile::remove(first);
        QFile::remove(second);
    }

    // Extended attributes come along onto the replacing file (and nothing is added to them); a
    // file on its own is still replaced through a temporary file.
    void keepsExtendedAttributes() {
        const QString path = Path(u"attributes.txt"_s);
        QVERIFY(WriteBytes(path, "old"));
        const QByteArray name = QFile::encodeName(path);
        const QByteArray value = QByteArrayLiteral("\x01 tagged by hand \x00 with a NUL");
        if (::setxattr(name.constData(), "user.trindle.test", value.constData(), std::size_t(value.size()),
                       0) != 0) {
            QSKIP("no user attributes on this filesystem");
        }
        QCOMPARE(Save(path, u"new"_s), SafeFileWriter::Method::RenameOver);
        QCOMPARE(ReadBytes(path), QByteArray("new"));
        char read[64] = {};
        QCOMPARE(::getxattr(name.constData(), "user.trindle.test", read, sizeof read), ssize_t(value.size()));
        QCOMPARE(QByteArray(read, value.size()), value);
        char names[256] = {};
        QCOMPARE(::listxattr(name.constData(), names, sizeof names), ssize_t(sizeof "user.trindle.test"));
        QFile::remove(path);
    }

    // A folder the user may not write into: an existing writable file in it is still saved, by
    // writing it directly; a new file cannot be made.
    void unwritableFolder() {
        const QString folder = Path(u"locked"_s);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(WriteBytes(folder + u"/existing.txt"_s, "old old old"));
        SetMode(folder, 0555);
        Save(folder + u"/existing.txt"_s, u"new"_s);
        const bool newFileRefused = SaveFails(folder + u"/new.txt"_s, u"x"_s);
        SetMode(folder, 0755);
        QCOMPARE(ReadBytes(folder + u"/existing.txt"_s), QByteArray("new"));
        QVERIFY(newFileRefused);
        QVERIFY(!QFileInfo::exists(folder + u"/new.txt"_s));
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
    // TRINDLE_TINY_FS. Replacing through a temporary file: a save that does not fit fails, and the
    // old file is still whole.
    void fullDisk() {
        const QString tiny = qEnvironmentVariable("TRINDLE_TINY_FS");
        if (tiny.isEmpty())
            QSKIP("needs the tiny filesystem of test_text_file_saver_full_disk");
        const QByteArray old(100 * 1024, 'o');
        const QString path = tiny + u"/old.txt"_s;
        QVERIFY(WriteBytes(path, old));
        QVERIFY(SaveFails(path, QString(200 * 1024, u'n')));
        QCOMPARE(ReadBytes(path), old);
        QCOMPARE(QDir(tiny).entryList(QDir::Files | QDir::Hidden), QStringList{u"old.txt"_s});
        QFile::remove(path);
    }

    // Written in place (a read-only folder, a hard-linked file), on the same tiny filesystem: a
    // text that cannot fit fails before anything of the old file is touched, length included;
    // one that fits only in the old file's own room is saved. With fallocate and, as on a
    // filesystem without it, by growing the file first.
    void fullDiskInPlace_data() {
        QTest::addColumn<bool>("hardLink");
        QTest::addColumn<SafeFileWriter::Reserve>("reserve");
        QTest::newRow("read-only folder") << false << SafeFileWriter::Reserve::Fallocate;
        QTest::newRow("read-only folder, grow first") << false << SafeFileWriter::Reserve::GrowFirst;
        QTest::newRow("hard link") << true << SafeFileWriter::Reserve::Fallocate;
        QTest::newRow("hard link, grow first") << true << SafeFileWriter::Reserve::GrowFirst;
    }
    void fullDiskInPlace() {
        QFETCH(bool, hardLink);
        QFETCH(SafeFileWriter::Reserve, reserve);
        const QString tiny = qEnvironmentVariable("TRINDLE_TINY_FS");
        if (tiny.isEmpty())
            QSKIP("needs the tiny filesystem of test_text_file_saver_full_disk");
        const QString path = tiny + u"/old.txt"_s;
        const QString other = tiny + u"/other.txt"_s;
        QByteArray old(100 * 1024 + 3, 'o');
        old[0] = 'O';
        QVERIFY(WriteBytes(path, old));
        if (hardLink)
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
        else
            SetMode(tiny, 0555);
        const bool tooLargeFails = SaveFails(path, QString(400 * 1024, u'n'), reserve);
        const QByteArray afterFailure = ReadBytes(path);
        bool fitted = false;
        try {
            fitted =
                Save(path, QString(200 * 1024, u'm'), "UTF-8", reserve) == SafeFileWriter::Method::InPlace;
        } catch (const FileError&) {
        }
        SetMode(tiny, 0755);
        const QByteArray afterSave = ReadBytes(path);
        QFile::remove(path);
        QFile::remove(other);

        QVERIFY(tooLargeFails);
        QCOMPARE(afterFailure.size(), old.size());
        QVERIFY(afterFailure == old);
        QVERIFY(fitted);
        QVERIFY(afterSave == QByteArray(200 * 1024, 'm'));
        QCOMPARE(QDir(tiny).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestTextFileSaver)
#include "test_text_file_saver.moc"
