// The safe writer when the file it replaces is removed by another program in the middle of the save,
// the folder's own durability after a rename, and the save in place on a full copy-on-write
// filesystem.
#include "file_access.h"
#include "files/file_error.h"
#include "files/safe_file_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using trindle::files::ByteSink;
using trindle::files::ContentSource;
using trindle::files::FileError;
using trindle::files::SafeFileWriter;
using namespace trindle::testing;

Q_DECLARE_METATYPE(SafeFileWriter::Method)
Q_DECLARE_METATYPE(SafeFileWriter::Reserve)
Q_DECLARE_METATYPE(trindle::files::TemporaryKind)

namespace {

// Every fsync of this process comes through here (the executable's own definition is found before
// the C library's). A sync of a folder is noted with the file that the watched name led to at that
// moment, so a test can tell whether the folder was synced after the name was given its new file.
struct FolderSync {
    ino_t folder;
    ino_t named; // 0: the name led to nothing
};
std::vector<FolderSync> folderSyncs;
std::string watchedName;
bool folderSyncFails = false; // every sync of a folder fails with an input/output error

} // namespace

extern "C" int fsync(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        struct stat named {};
        folderSyncs.push_back({info.st_ino, !watchedName.empty() && ::stat(watchedName.c_str(), &named) == 0
                                                ? named.st_ino
                                                : 0});
        if (folderSyncFails) {
            errno = EIO;
            return -1;
        }
    }
    return int(::syscall(SYS_fsync, fd));
}

namespace {

// Commits what was written on the filesystem holding `path`, so that its free room is up to date.
void SyncFilesystem(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

qint64 FreeBytes(const QString& path) {
    SyncFilesystem(path);
    struct statvfs info {};
    return ::statvfs(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.f_bavail * info.f_frsize)
                                                                      : -1;
}

// The text that process `process` of a concurrent test saves: its digit, once more for each
// process before it, and CR LF.
QByteArray TextOf(int process) {
    QByteArray text(process + 1, char('0' + process));
    text.append("\r\n");
    return text;
}

ino_t InodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

constexpr int kPieces = 3;
const QByteArray kPiece(4096, 'n');

// The new content in three pieces. On run `run` of the content (the writer may run it more than
// once) and once `piece` pieces of it have gone out, every one of `names` is removed, as another
// program removing the file in the middle of the save would.
ContentSource RemovingContent(const QStringList& names, int run, int piece) {
    auto runs = std::make_shared<int>(0);
    return [names, run, piece, runs](const ByteSink& sink) {
        ++*runs;
        for (int i = 0; i <= kPieces; ++i) {
            if (*runs == run && i == piece) {
                for (const QString& name : names)
                    QFile::remove(name);
            }
            if (i < kPieces)
                sink(QByteArrayView(kPiece));
        }
    };
}

} // namespace

class TestSafeFileWriter : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QStringList Names() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void cleanup() {
        for (const QString& name : Names())
            QFile::remove(Path(name));
    }

    // The file is removed at each step of a save: right after it was opened for the save (run 0),
    // or on a run of the content, before its first piece, between pieces or after its last one.
    // A save through a temporary file puts the finished new file under the free name. A save into
    // the file itself (the file has a second name) into a file whose names are all gone fails: the
    // text would reach no file; with one name of two left, that name holds the new text. Nothing is
    // ever left beside the file.
    void targetRemovedDuringTheSave_data() {
        QTest::addColumn<bool>("hardLinked");
        QTest::addColumn<bool>("bothNames");
        QTest::addColumn<SafeFileWriter::Reserve>("reserve");
        QTest::addColumn<int>("run");
        QTest::addColumn<int>("piece");
        QTest::addColumn<bool>("saved");
        const auto fallocate = SafeFileWriter::Reserve::Fallocate;
        const auto growFirst = SafeFileWriter::Reserve::GrowFirst;
        QTest::newRow("replaced: after opening") << false << true << fallocate << 0 << 0 << true;
        QTest::newRow("replaced: before the first piece") << false << true << fallocate << 1 << 0 << true;
        QTest::newRow("replaced: while writing") << false << true << fallocate << 1 << 1 << true;
        QTest::newRow("replaced: after the last piece") << false << true << fallocate << 1 << kPieces << true;
        QTest::newRow("in place: after opening") << true << true << fallocate << 0 << 0 << false;
        QTest::newRow("in place: while measuring") << true << true << fallocate << 1 << 1 << false;
        QTest::newRow("in place: before writing") << true << true << fallocate << 2 << 0 << false;
        QTest::newRow("in place: while writing") << true << true << fallocate << 2 << 1 << false;
        QTest::newRow("in place: after the last piece") << true << true << fallocate << 2 << kPieces << false;
        QTest::newRow("in place, grown first: while growing") << true << true << growFirst << 2 << 1 << false;
        QTest::newRow("in place, grown first: while writing") << true << true << growFirst << 3 << 1 << false;
        QTest::newRow("in place, grown first: after the last piece")
            << true << true << growFirst << 3 << kPieces << false;
        QTest::newRow("in place: one of two names removed while writing")
            << true << false << fallocate << 2 << 1 << true;
    }
    void targetRemovedDuringTheSave() {
        QFETCH(bool, hardLinked);
        QFETCH(bool, bothNames);
        QFETCH(SafeFileWriter::Reserve, reserve);
        QFETCH(int, run);
        QFETCH(int, piece);
        QFETCH(bool, saved);
        const QString target = Path(u"notes.txt"_s);
        const QString other = Path(u"other name.txt"_s);
        QVERIFY(WriteBytes(target, "the old text"));
        if (hardLinked)
            QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()), 0);
        QStringList removed{target};
        if (hardLinked && bothNames)
            removed << other;

        SafeFileWriter writer(reserve);
        writer.Open(target);
        QCOMPARE(writer.SaveMethod(),
                 hardLinked ? SafeFileWriter::Method::InPlace : SafeFileWriter::Method::RenameOver);
        if (run == 0) {
            for (const QString& name : removed)
                QFile::remove(name);
        }
        bool failed = false;
        try {
            writer.WriteAndCommit(RemovingContent(removed, run, piece));
        } catch (const FileError&) {
            failed = true;
        }
        QCOMPARE(!failed, saved);

        const QByteArray content = kPiece.repeated(kPieces);
        QStringList left;
        if (saved) {
            left << (hardLinked ? u"other name.txt"_s : u"notes.txt"_s);
            QVERIFY(ReadBytes(Path(left.front())) == content);
        }
        QCOMPARE(Names(), left);
    }

    // Once a new file has taken the name, the folder is synced, so that a crash right after the
    // save cannot bring the old file (or no file) back under the name.
    void folderSyncedAfterTheRename_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("replaced file") << true;
    }
    void folderSyncedAfterTheRename() {
        QFETCH(bool, existing);
        const QString target = Path(u"synced.txt"_s);
        if (existing)
            QVERIFY(WriteBytes(target, "old"));
        watchedName = QFile::encodeName(target).toStdString();
        folderSyncs.clear();
        SafeFileWriter writer;
        writer.Open(target);
        QCOMPARE(writer.SaveMethod(),
                 existing ? SafeFileWriter::Method::RenameOver : SafeFileWriter::Method::NewFile);
        writer.WriteAndCommit(QByteArrayView("new"));
        watchedName.clear();
        QCOMPARE(ReadBytes(target), QByteArray("new"));
        const ino_t folder = InodeOf(dir_.path());
        const ino_t file = InodeOf(target);
        bool synced = false;
        for (const FolderSync& sync : folderSyncs)
            synced = synced || (sync.folder == folder && sync.named == file);
        QVERIFY(synced);
    }

    // A folder whose sync fails after the rename still holds the new file under the name: the save
    // has succeeded, and says so.
    void failedFolderSyncIsNoFailedSave_data() { folderSyncedAfterTheRename_data(); }
    void failedFolderSyncIsNoFailedSave() {
        QFETCH(bool, existing);
        const QString target = Path(u"synced.txt"_s);
        if (existing)
            QVERIFY(WriteBytes(target, "old"));
        folderSyncFails = true;
        folderSyncs.clear();
        bool failed = false;
        try {
            SafeFileWriter writer;
            writer.Open(target);
            writer.WriteAndCommit(QByteArrayView("new"));
        } catch (const FileError&) {
            failed = true;
        }
        folderSyncFails = false;
        QVERIFY(!folderSyncs.empty());
        QVERIFY(!failed);
        QCOMPARE(ReadBytes(target), QByteArray("new"));
        QCOMPARE(Names(), QStringList{u"synced.txt"_s});
    }

    // Four processes each save their own text over one file 2,000 times, all at once: every save
    // goes through, the file only ever holds one whole text, and the last save's text stays, with
    // nothing left beside it. (A save's clearing away once took another's temporary file before
    // its creator had locked it, and a file replaced between its opening and its measuring looked
    // removed.)
    void concurrentSaves_data() {
        QTest::addColumn<trindle::files::TemporaryKind>("kind");
        QTest::newRow("unnamed temporary files") << trindle::files::TemporaryKind::UnnamedWherePossible;
        QTest::newRow("named temporary files") << trindle::files::TemporaryKind::Named;
    }
    void concurrentSaves() {
        QFETCH(trindle::files::TemporaryKind, kind);
        constexpr int kProcesses = 4;
        constexpr int kSaves = 2000;
        const QString target = Path(u"Trindletemp.txt"_s);
        QList<QByteArray> texts;
        for (int process = 0; process < kProcesses; ++process)
            texts << TextOf(process);
        int pipeFds[2];
        QCOMPARE(::pipe(pipeFds), 0);
        std::vector<pid_t> children;
        for (int process = 0; process < kProcesses; ++process) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(pipeFds[1]);
                char go;
                [[maybe_unused]] const ssize_t read = ::read(pipeFds[0], &go, 1); // all start together
                int failures = 0;
                const QByteArray text = TextOf(process);
                for (int save = 0; save < kSaves; ++save) {
                    try {
                        SafeFileWriter writer(SafeFileWriter::Reserve::Fallocate, kind);
                        writer.Open(target);
                        writer.WriteAndCommit(QByteArrayView(text));
                    } catch (const FileError& error) {
                        if (failures++ == 0)
                            std::fprintf(stderr, "process %d: %s\n", process, error.what());
                    }
                }
                ::_exit(failures > 255 ? 255 : failures);
            }
            children.push_back(child);
        }
        ::close(pipeFds[0]);
        ::close(pipeFds[1]); // the children's read returns: they start
        // While they save, every read of the file finds one whole text.
        QList<QByteArray> torn;
        int alive = kProcesses;
        int failures = 0;
        pid_t last = 0;
        while (alive > 0) {
            const QByteArray content = ReadBytes(target);
            if (content != "<unreadable>" && !texts.contains(content) && torn.size() < 5)
                torn << content;
            int status = 0;
            const pid_t done = ::waitpid(-1, &status, WNOHANG);
            if (done > 0) {
                --alive;
                last = done;
                failures += WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
            }
        }
        Q_UNUSED(last);
        QCOMPARE(failures, 0);
        QCOMPARE(torn, QList<QByteArray>());
        QVERIFY(texts.contains(ReadBytes(target)));
        QCOMPARE(Names(), QStringList{u"Trindletemp.txt"_s});
    }

    // Run by test_safe_file_writer_btrfs, which mounts a btrfs of 120 MB at TRINDLE_BTRFS. On a
    // copy-on-write filesystem every overwritten block takes new room, which fallocate does not
    // hold: 40,000,000 bytes saved in place over a hard-linked file of the same size, with 15, 11 or
    // 7 MB free, either fail with the old text whole under both names, or (with room for a second
    // copy) leave the new text whole under both, in the same file. In a folder that takes no new
    // file there is no copy to clone, and the save is refused before it writes, room or not.
    void inPlaceOnCopyOnWrite_data() {
        QTest::addColumn<int>("freeMegabytes");
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::addColumn<bool>("saved");
        QTest::newRow("15 MB free") << 15 << false << false;
        QTest::newRow("11 MB free") << 11 << false << false;
        QTest::newRow("7 MB free") << 7 << false << false;
        QTest::newRow("room for a second copy") << 50 << false << true;
        // Last: the permission bits, once honoured, stay honoured for the rest of the process.
        QTest::newRow("read-only folder, room for a second copy") << 50 << true << false;
    }
    void inPlaceOnCopyOnWrite() {
        QFETCH(int, freeMegabytes);
        QFETCH(bool, readOnlyFolder);
        QFETCH(bool, saved);
        const QString fs = qEnvironmentVariable("TRINDLE_BTRFS");
        if (fs.isEmpty())
            QSKIP("needs the btrfs of test_safe_file_writer_btrfs");
        constexpr qsizetype kSize = 40'000'000;
        const QString folder = fs + u"/folder"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + u"/notes.txt"_s;
        const QString other = folder + u"/other name.txt"_s;
        const QString filler = fs + u"/filler"_s;
        const QByteArray old(kSize, 'o');
        QVERIFY(WriteBytes(target, old));
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()), 0);
        const qint64 room = FreeBytes(fs) - qint64(freeMegabytes) * 1024 * 1024;
        QVERIFY(room >= 0);
        QVERIFY(WriteBytes(filler, QByteArray(room, 'f')));
        const qint64 freeBefore = FreeBytes(fs);
        QVERIFY(qAbs(freeBefore - qint64(freeMegabytes) * 1024 * 1024) < 2 * 1024 * 1024);
        const ino_t inode = InodeOf(target);
        if (readOnlyFolder) {
            HonourPermissionBits();
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        }

        QByteArray text(kSize, 'n');
        text[0] = 'N';
        bool failed = false;
        try {
            SafeFileWriter writer;
            writer.Open(target);
            QCOMPARE(writer.SaveMethod(), SafeFileWriter::Method::InPlace);
            writer.WriteAndCommit(QByteArrayView(text));
        } catch (const FileError&) {
            failed = true;
        }
        const QByteArray content = ReadBytes(target);
        const QByteArray otherContent = ReadBytes(other);
        const ino_t inodeAfter = InodeOf(target);
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QFile::remove(target);
        QFile::remove(other);
        QFile::remove(filler);
        SyncFilesystem(fs);

        QCOMPARE(failed, !saved);
        QVERIFY2(content == (saved ? text : old),
                 qPrintable(u"%1 bytes, %2 of them new"_s.arg(content.size())
                                .arg(content.count('n') + content.count('N'))));
        QVERIFY(otherContent == content);
        QCOMPARE(inodeAfter, inode);
        QCOMPARE(names, (QStringList{u"notes.txt"_s, u"other name.txt"_s}));
    }
};

QTEST_GUILESS_MAIN(TestSafeFileWriter)
#include "test_safe_file_writer.moc"
