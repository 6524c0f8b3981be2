#include "file_access.h"
#include "files/safe_file_writer.h"
#include "files/temporary_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using trindle::files::IsTemporaryName;
using trindle::files::IsTemporaryNameFor;
using trindle::files::RemoveStaleTemporaries;
using trindle::files::SafeFileWriter;
using trindle::files::TemporaryKind;
using trindle::files::TemporaryStem;
using namespace trindle::testing;

Q_DECLARE_METATYPE(TemporaryKind)

namespace {

// A file as a killed save leaves it: the name and the mark a save gives its temporary file.
bool WriteMarked(const QString& path, const QByteArray& bytes) {
    return WriteBytes(path, bytes) &&
           ::setxattr(QFile::encodeName(path).constData(), trindle::files::kTemporaryMark, "1", 1, 0) == 0;
}

const QString kStale = u".notes.txt.trindle-00000000000000a1.tmp"_s;

} // namespace

class TestTemporaryFiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
    std::string Target() const { return QFile::encodeName(Path(u"notes.txt"_s)).toStdString(); }
    QStringList Names() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    static void Kinds() {
        QTest::addColumn<TemporaryKind>("kind");
        QTest::newRow("unnamed") << TemporaryKind::UnnamedWherePossible;
        QTest::newRow("named") << TemporaryKind::Named;
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void cleanup() {
        for (const QString& name : Names()) {
            if (!QFile::remove(Path(name)))
                QDir(Path(name)).removeRecursively();
        }
    }

    // Whether a name is one of the temporary files a save to notes.txt makes, and whether it is one
    // that any save makes (to whatever file of the folder).
    void namesTheWriterMakes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("forThisFile");
        QTest::addColumn<bool>("forAnyFile");
        const QString digits = u"0123456789abcdef"_s;
        QTest::newRow("exact") << u".notes.txt.trindle-"_s + digits + u".tmp"_s << true << true;
        QTest::newRow("fifteen digits") << u".notes.txt.trindle-0123456789abcde.tmp"_s << false << false;
        QTest::newRow("seventeen digits") << u".notes.txt.trindle-0123456789abcdef0.tmp"_s << false << false;
        QTest::newRow("upper-case digits") << u".notes.txt.trindle-0123456789ABCDEF.tmp"_s << false << false;
        QTest::newRow("not hexadecimal") << u".notes.txt.trindle-0123456789abcdeg.tmp"_s << false << false;
        QTest::newRow("no program name") << u".notes.txt.0123456789abcdef.tmp"_s << false << false;
        QTest::newRow("eight digits, as other programs make")
            << u".notes.txt.0a1b2c3d.tmp"_s << false << false;
        QTest::newRow("a date") << u".notes.20240315.tmp"_s << false << false;
        QTest::newRow("another file's") << u".other.txt.trindle-"_s + digits + u".tmp"_s << false << true;
        QTest::newRow("a one-letter name's") << u".n.trindle-"_s + digits + u".tmp"_s << false << true;
        QTest::newRow("no name") << u"..trindle-"_s + digits + u".tmp"_s << false << false;
        QTest::newRow("not hidden") << u"notes.txt.trindle-"_s + digits + u".tmp"_s << false << false;
        QTest::newRow("longer ending") << u".notes.txt.trindle-"_s + digits + u".tmpx"_s << false << false;
        QTest::newRow("the file itself") << u"notes.txt"_s << false << false;
        QTest::newRow("a name longer than any stem")
            << u"."_s + QString(201, u'n') + u".trindle-"_s + digits + u".tmp"_s << false << false;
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
        QCOMPARE(TemporaryStem(target), "/d/." + std::string(200, 'n') + ".trindle-");
        const std::string name = "." + std::string(200, 'n') + ".trindle-0000000000000000.tmp";
        QVERIFY(name.size() < 256);
        QVERIFY(IsTemporaryNameFor(name, target));
        QVERIFY(IsTemporaryName(name));
    }

    // Of everything named like a temporary file, only this user's marked regular files that no one
    // holds locked go; an unmarked file of the very same name, look-alike names, links, folders and
    // FIFOs stay.
    void removesOnlyStaleTemporaries() {
        const QString held = u".notes.txt.trindle-00000000000000a2.tmp"_s;
        const QString unmarked = u".notes.txt.trindle-00000000000000a3.tmp"_s;
        const QString link = u".notes.txt.trindle-00000000000000a4.tmp"_s;
        const QString folder = u".notes.txt.trindle-00000000000000a5.tmp"_s;
        const QString fifo = u".notes.txt.trindle-00000000000000a6.tmp"_s;
        QVERIFY(WriteMarked(Path(kStale), "stale"));
        QVERIFY(WriteMarked(Path(held), "held"));
        QVERIFY(WriteBytes(Path(unmarked), "not ours"));
        QVERIFY(WriteMarked(Path(u"linked.txt"_s), "linked"));
        QVERIFY(QFile::link(Path(u"linked.txt"_s), Path(link)));
        QVERIFY(QDir().mkdir(Path(folder)));
        QCOMPARE(::setxattr(QFile::encodeName(Path(folder)).constData(), trindle::files::kTemporaryMark, "1",
                            1, 0),
                 0);
        QCOMPARE(::mkfifo(QFile::encodeName(Path(fifo)).constData(), 0600), 0);

        const int holder = ::open(QFile::encodeName(Path(held)).constData(), O_RDONLY);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
        QCOMPARE(RemoveStaleTemporaries(Target()), 1);
        ::close(holder);

        QStringList expected{held, unmarked, link, folder, fifo, u"linked.txt"_s};
        expected.sort();
        QCOMPARE(Names(), expected);
        QCOMPARE(ReadBytes(Path(u"linked.txt"_s)), QByteArray("linked"));
        QCOMPARE(ReadBytes(Path(unmarked)), QByteArray("not ours"));
        // Once its holder lets go, the marked file is stale too; the unmarked one stays for good.
        QCOMPARE(RemoveStaleTemporaries(Target()), 1);
        QVERIFY(!QFile::exists(Path(held)));
        QCOMPARE(RemoveStaleTemporaries(Target()), 0);
        QVERIFY(QFile::exists(Path(unmarked)));
    }

    void keepsAnotherUsersFile() {
        if (::geteuid() != 0)
            QSKIP("needs root to give a file to another user");
        QVERIFY(WriteMarked(Path(kStale), "theirs"));
        QCOMPARE(::chown(QFile::encodeName(Path(kStale)).constData(), 65534, 65534), 0);
        QCOMPARE(RemoveStaleTemporaries(Target()), 0);
        QCOMPARE(ReadBytes(Path(kStale)), QByteArray("theirs"));
    }

    // The user's own hidden files and other programs' temporary files, however much they look like
    // a save's, survive every save beside them; the saved file carries no mark of the save's.
    void savesKeepLookAlikes_data() { Kinds(); }
    void savesKeepLookAlikes() {
        QFETCH(TemporaryKind, kind);
        const QStringList lookAlikes{
            u".notes.20240315.tmp"_s, u".backup.deadbeef.tmp"_s, u".notes.txt.0a1b2c3d.tmp"_s,
            u".other.txt.trindle-0123456789abcdef.tmp"_s, u".notes.txt.trindle-0123456789abcdef.tmp"_s};
        for (const QString& name : lookAlikes)
            QVERIFY(WriteBytes(Path(name), name.toUtf8()));
        for (int save = 0; save < 2; ++save) { // a new file, then a replaced one
            SafeFileWriter writer(SafeFileWriter::Reserve::Fallocate, kind);
            writer.Open(Path(u"notes.txt"_s));
            writer.WriteAndCommit(QByteArrayView("saved"));
        }
        QStringList expected = lookAlikes + QStringList{u"notes.txt"_s};
        expected.sort();
        QCOMPARE(Names(), expected);
        for (const QString& name : lookAlikes)
            QCOMPARE(ReadBytes(Path(name)), name.toUtf8());
        QCOMPARE(ReadBytes(Path(u"notes.txt"_s)), QByteArray("saved"));
        QVERIFY(::getxattr(Target().c_str(), trindle::files::kTemporaryMark, nullptr, 0) < 0);
    }

    // A save killed in the middle of writing leaves nothing where the filesystem makes files
    // without names, and otherwise a marked file that the next save beside it clears away.
    void killedSaveLeavesNothingForLong_data() { Kinds(); }
    void killedSaveLeavesNothingForLong() {
        QFETCH(TemporaryKind, kind);
        QVERIFY(WriteBytes(Path(u"notes.txt"_s), "old"));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            SafeFileWriter writer(SafeFileWriter::Reserve::Fallocate, kind);
            writer.Open(Path(u"notes.txt"_s));
            writer.WriteAndCommit([](const trindle::files::ByteSink& sink) {
                sink(QByteArrayView("half of the new text"));
                ::kill(::getpid(), SIGKILL);
            });
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(ReadBytes(Path(u"notes.txt"_s)), QByteArray("old"));
        QCOMPARE(Names().size(), kind == TemporaryKind::Named ? 2 : 1);

        SafeFileWriter writer(SafeFileWriter::Reserve::Fallocate, kind);
        writer.Open(Path(u"other.txt"_s));
        writer.WriteAndCommit(QByteArrayView("other"));
        QCOMPARE(Names(), (QStringList{u"notes.txt"_s, u"other.txt"_s}));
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
        QVERIFY(WriteMarked(Path(kStale), QByteArray(4096, 'k')));

        SafeFileWriter first(SafeFileWriter::Reserve::Fallocate, TemporaryKind::Named);
        first.Open(target);
        QCOMPARE(first.SaveMethod(),
                 existing ? SafeFileWriter::Method::RenameOver : SafeFileWriter::Method::NewFile);
        QVERIFY(!QFile::exists(Path(kStale)));
        SafeFileWriter second(SafeFileWriter::Reserve::Fallocate, TemporaryKind::Named);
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
        QVERIFY(WriteMarked(Path(u".out0.txt.trindle-000000000badcafe.tmp"_s), QByteArray(4096, 'k')));
        QVERIFY(WriteMarked(Path(u".never saved.txt.trindle-0000000012345678.tmp"_s), QByteArray(4096, 'k')));
        QVERIFY(WriteMarked(Path(u".out0.txt.0badcafe.tmp"_s), "look-alike"));
        SafeFileWriter other(SafeFileWriter::Reserve::Fallocate, TemporaryKind::Named);
        other.Open(Path(u"other.txt"_s));
        const QStringList live = Names().filter(u".other.txt."_s);
        QCOMPARE(live.size(), 1);

        SafeFileWriter writer;
        writer.Open(Path(u"notes.txt"_s));
        writer.WriteAndCommit(QByteArrayView("notes"));
        QStringList expected{u".out0.txt.0badcafe.tmp"_s, live.front(), u"notes.txt"_s, u"out0.txt"_s};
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
