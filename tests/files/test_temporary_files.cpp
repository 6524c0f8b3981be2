#include "file_access.h"
#include "files/safe_file_writer.h"
#include "files/temporary_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using trindle::files::IsTemporaryName;
using trindle::files::IsTemporaryNameFor;
using trindle::files::RemoveStaleTemporaries;
using trindle::files::SafeFileWriter;
using trindle::files::TemporaryStem;
using namespace trindle::testing;

class TestTemporaryFiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
    std::string Target() const { return QFile::encodeName(Path(u"notes.txt"_s)).toStdString(); }
    QStringList Names() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void cleanup() {
        for (const QString& name : Names())
            if (!QFile::remove(Path(name)))
                QDir(Path(name)).removeRecursively();
    }

    // Whether a name is one of the temporary files a save to notes.txt makes, and whether it is one
    // that any save makes (to whatever file of the folder).
    void namesTheWriterMakes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("forThisFile");
        QTest::addColumn<bool>("forAnyFile");
        QTest::newRow("exact") << u".notes.txt.0a1b2c3d.tmp"_s << true << true;
        QTest::newRow("seven digits") << u".notes.txt.0a1b2c3.tmp"_s << false << false;
        QTest::newRow("nine digits") << u".notes.txt.0a1b2c3d4.tmp"_s << false << false;
        QTest::newRow("upper-case digits") << u".notes.txt.0A1B2C3D.tmp"_s << false << false;
        QTest::newRow("not hexadecimal") << u".notes.txt.0a1b2c3g.tmp"_s << false << false;
        QTest::newRow("another file's") << u".other.txt.0a1b2c3d.tmp"_s << false << true;
        QTest::newRow("a prefix of the name") << u".notes.0a1b2c3d.tmp"_s << false << true;
        QTest::newRow("a one-letter name's") << u".n.0a1b2c3d.tmp"_s << false << true;
        QTest::newRow("no name") << u"..0a1b2c3d.tmp"_s << false << false;
        QTest::newRow("digits alone") << u".0a1b2c3d.tmp"_s << false << false;
        QTest::newRow("not hidden") << u"notes.txt.0a1b2c3d.tmp"_s << false << false;
        QTest::newRow("longer ending") << u".notes.txt.0a1b2c3d.tmpx"_s << false << false;
        QTest::newRow("other ending") << u".notes.txt.0a1b2c3d.bak"_s << false << false;
        QTest::newRow("the file itself") << u"notes.txt"_s << false << false;
        QTest::newRow("a name longer than any stem")
            << u"."_s + QString(201, u'n') + u".0a1b2c3d.tmp"_s << false << false;
    }
    void namesTheWriterMakes() {
        QFETCH(QString, name);
        QFETCH(bool, forThisFile);
        QFETCH(bool, forAnyFile);
        QCOMPARE(IsTemporaryNameFor(name.toStdString(), Target()), forThisFile);
        QCOMPARE(IsTemporaryName(name.toStdString()), forAnyFile);
    }

    // A name too long for a stem of its own shares the stem of its first 200 bytes.
    void longNamesShareTheShortenedStem() {
        const std::string target = "/d/" + std::string(250, 'n');
        QCOMPARE(TemporaryStem(target), "/d/." + std::string(200, 'n') + ".");
        QVERIFY(IsTemporaryNameFor("." + std::string(200, 'n') + ".00000000.tmp", target));
        QVERIFY(IsTemporaryName("." + std::string(200, 'n') + ".00000000.tmp"));
    }

    // Of everything named like a temporary file, only this user's regular files that no one holds
    // locked go; look-alike names, links, folders and FIFOs stay.
    void removesOnlyStaleTemporaries() {
        QVERIFY(WriteBytes(Path(u".notes.txt.00000001.tmp"_s), "stale"));
        QVERIFY(WriteBytes(Path(u".notes.txt.00000002.tmp"_s), "held"));
        QVERIFY(WriteBytes(Path(u".notes.txt.0000003.tmp"_s), "look-alike"));
        QVERIFY(WriteBytes(Path(u"notes.txt"_s), "the file"));
        QVERIFY(WriteBytes(Path(u"linked.txt"_s), "linked"));
        QVERIFY(QFile::link(Path(u"linked.txt"_s), Path(u".notes.txt.00000003.tmp"_s)));
        QVERIFY(QDir().mkdir(Path(u".notes.txt.00000004.tmp"_s)));
        QCOMPARE(::mkfifo(QFile::encodeName(Path(u".notes.txt.00000005.tmp"_s)).constData(), 0600), 0);

        const int held = ::open(QFile::encodeName(Path(u".notes.txt.00000002.tmp"_s)).constData(), O_RDONLY);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        QCOMPARE(RemoveStaleTemporaries(Target()), 1);
        ::close(held);

        QCOMPARE(Names(), (QStringList{u".notes.txt.00000002.tmp"_s, u".notes.txt.00000003.tmp"_s,
                                       u".notes.txt.00000004.tmp"_s, u".notes.txt.00000005.tmp"_s,
                                       u".notes.txt.0000003.tmp"_s, u"linked.txt"_s, u"notes.txt"_s}));
        QCOMPARE(ReadBytes(Path(u"linked.txt"_s)), QByteArray("linked"));
        QCOMPARE(ReadBytes(Path(u"notes.txt"_s)), QByteArray("the file"));
        // Once its holder lets go, the file is stale too.
        QCOMPARE(RemoveStaleTemporaries(Target()), 1);
        QVERIFY(!QFile::exists(Path(u".notes.txt.00000002.tmp"_s)));
    }

    void keepsAnotherUsersFile() {
        if (::geteuid() != 0)
            QSKIP("needs root to give a file to another user");
        const QString name = Path(u".notes.txt.00000006.tmp"_s);
        QVERIFY(WriteBytes(name, "theirs"));
        QCOMPARE(::chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
        QCOMPARE(RemoveStaleTemporaries(Target()), 0);
        QCOMPARE(ReadBytes(name), QByteArray("theirs"));
    }

    // A save clears away what a killed save left, but never the temporary file of a save that is
    // still writing: both saves go through, and nothing is left beside the file.
    void saveClearsStaleButNotLiveTemporaries_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("replaced file") << true;
    }
    void saveClearsStaleButNotLiveTemporaries() {
        QFETCH(bool, existing);
        const QString target = Path(u"notes.txt"_s);
        if (existing)
            QVERIFY(WriteBytes(target, "old"));
        QVERIFY(WriteBytes(Path(u".notes.txt.deadbeef.tmp"_s), QByteArray(4096, 'k')));

        SafeFileWriter first;
        first.Open(target);
        QCOMPARE(first.method(),
                 existing ? SafeFileWriter::Method::RenameOver : SafeFileWriter::Method::NewFile);
        QVERIFY(!QFile::exists(Path(u".notes.txt.deadbeef.tmp"_s)));
        SafeFileWriter second;
        second.Open(target);
        QCOMPARE(Names().size(), existing ? 3 : 2); // both saves' temporary files, the old file
        first.WriteAndCommit(QByteArrayView("first"));
        QCOMPARE(ReadBytes(target), QByteArray("first"));
        second.WriteAndCommit(QByteArrayView("second"));
        QCOMPARE(ReadBytes(target), QByteArray("second"));
        QCOMPARE(Names(), QStringList{u"notes.txt"_s});
    }

    // A save clears away the stale temporary files of every file in the folder, not only its own:
    // a killed save to a name never saved again would otherwise leave its file there for good.
    // Another save's live temporary file, look-alike names and the files themselves stay.
    void saveClearsStaleTemporariesOfOtherFiles() {
        QVERIFY(WriteBytes(Path(u"out0.txt"_s), "an earlier result"));
        QVERIFY(WriteBytes(Path(u".out0.txt.0badcafe.tmp"_s), QByteArray(4096, 'k')));
        QVERIFY(WriteBytes(Path(u".never saved.txt.12345678.tmp"_s), QByteArray(4096, 'k')));
        QVERIFY(WriteBytes(Path(u".out0.txt.0badcaf.tmp"_s), "look-alike"));
        SafeFileWriter other;
        other.Open(Path(u"other.txt"_s));
        const QStringList live = Names().filter(u".other.txt."_s);
        QCOMPARE(live.size(), 1);

        SafeFileWriter writer;
        writer.Open(Path(u"notes.txt"_s));
        writer.WriteAndCommit(QByteArrayView("notes"));
        QStringList expected{u".out0.txt.0badcaf.tmp"_s, live.front(), u"notes.txt"_s, u"out0.txt"_s};
        expected.sort();
        QStringList names = Names();
        names.sort();
        QCOMPARE(names, expected);
        other.WriteAndCommit(QByteArrayView("other"));
        QCOMPARE(ReadBytes(Path(u"other.txt"_s)), QByteArray("other"));
    }
};

QTEST_GUILESS_MAIN(TestTemporaryFiles)
#include "test_temporary_files.moc"
