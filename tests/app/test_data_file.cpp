// Writing the counter keeps the data file the same file: its other names, owner, group, mode and
// extended attributes. The cases with other users need root, to hand out the files and to run the
// write as a second user through setpriv; they are skipped otherwise. The same binary, called with
// --save-counter FOLDER NUMBER, is the second user's process.
#include "app/mdlMain.h"
#include "platform/fakes/fake_message_boxes.h"
#include "platform/fakes/fake_process_services.h"
#include "platform/program_closing.h"
#include "tests/files/file_access.h"
#include "tests/second_user.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace trindle::testing;

namespace {

// Linux lets an ordinary user set attributes in the "user." namespace on a file they may write, so
// the attribute row needs no root.
const char* const kAttribute = "user.trindle.test";

// Stands in for the main window that mdlMain asks to close. A refused directory makes CheckAppDir
// call AskToClose, so the exception leaves SaveCounter before anything is written.
struct NoCloser : trindle::ui::MainWindowLife {
    void Load() override {}
    bool QueryUnload(trindle::ui::CloseCause) override { return false; }
    void Unload() override {}
    void AskToClose(trindle::ui::CloseCause) override { throw trindle::platform::ProgramClosing{}; }
};

// Writes `counter` as the data file of `folder`; true when no message was shown.
bool SaveCounter(const QString& folder, quint8 counter) {
    trindle::app::AppState state;
    trindle::platform::FakeMessageBoxes messages;
    trindle::platform::FakeExecutableDirectory directory;
    directory.path = folder;
    NoCloser closer;
    trindle::app::mdlMain module(state, messages, directory, closer);
    // Must come before SaveCounterFile: it fills state.AppDir from the directory, and the data
    // file's path is built on that.
    module.CheckAppDir();
    state.VisitCount = counter;
    module.SaveCounterFile();
    // A failed write shows up only as a message box, so an empty list stands for success.
    return messages.Shown().empty();
}

} // namespace

class TestDataFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    bool asRootWithMember_ = false;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // QTemporaryDir creates its folder with mode 0700; without the wider mode the second user
        // could not reach the files below it.
        QVERIFY(::chmod(QFile::encodeName(dir_.path()).constData(), 0755) == 0);
        // The tests run from left to right and stop at the first that fails, so the probe starts
        // only as root and with setpriv found. Its exit code 0 shows that the second user can
        // execute this binary.
        asRootWithMember_ = ::geteuid() == 0 && !QStandardPaths::findExecutable(u"setpriv"_s).isEmpty() &&
                            RunAsMember({u"--probe"_s}) == 0;
    }

    void keepsTheFile_data() {
        QTest::addColumn<bool>("hardLink");
        QTest::addColumn<bool>("attribute");
        QTest::addColumn<int>("owner"); // -1: the test's own user
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("byMember"); // written by the group member rather than by this process
        QTest::addColumn<int>("folderMode");
        QTest::newRow("hard link") << true << false << -1 << -1 << 0644 << false << 0755;
        QTest::newRow("user attribute") << false << true << -1 << -1 << 0644 << false << 0755;
        QTest::newRow("mode 0640") << false << false << -1 << -1 << 0640 << false << 0755;
        QTest::newRow("root writes another's file")
            << false << false << int(Owner) << int(OwnersGroup) << 0640 << false << 0755;
        // The member may write through the group bits of 0664 and may create files in the 0777
        // folder. A new file put in the old one's place would carry the member's user ID, which
        // the comparison of st_uid would catch.
        QTest::newRow("group member writes another's file")
            << false << false << int(Owner) << int(SharedGroup) << 0664 << true << 0777;
    }
    void keepsTheFile() {
        QFETCH(bool, hardLink);
        QFETCH(bool, attribute);
        QFETCH(int, owner);
        QFETCH(int, group);
        QFETCH(int, mode);
        QFETCH(bool, byMember);
        QFETCH(int, folderMode);
        if ((owner >= 0 || byMember) && !asRootWithMember_)
            QSKIP("needs root, setpriv, and a second user who can run this binary");
        // Each row gets a folder of its own, named after its tag: "mode 0640" becomes "mode-0640".
        const QString folder =
            dir_.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY(QDir().mkpath(folder));
        // Set explicitly because the umask applies to mkpath: with 022, a folder meant to be 0777
        // would end up 0755.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
        const QString path = folder + u"/Trindletemp.txt"_s;
        const QString other = folder + u"/other-name.txt"_s;
        const QByteArray name = QFile::encodeName(path);
        {
            // The scope closes the file, which flushes the three buffered bytes before the write
            // under test begins.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("3\r\n") == 3);
        }
        QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
        if (owner >= 0)
            QVERIFY(::chown(name.constData(), uid_t(owner), gid_t(group)) == 0);
        if (hardLink)
            QVERIFY(::link(name.constData(), QFile::encodeName(other).constData()) == 0);
        // The NUL in the middle makes the value 12 bytes long, while a copy that stopped at the
        // NUL would keep only 5.
        const QByteArray value = QByteArrayLiteral("kept \x00 whole");
        if (attribute &&
            ::setxattr(name.constData(), kAttribute, value.constData(), std::size_t(value.size()), 0) != 0) {
            QSKIP("no user attributes on this filesystem");
        }
        // Taken once mode, owner and link are in place, so st_nlink is already 2 in the hard link
        // row.
        struct stat before {};
        QVERIFY(::stat(name.constData(), &before) == 0);

        // The child's exit code carries the result of SaveCounter, 0 for success, since its
        // message boxes live in the other process.
        if (byMember)
            QCOMPARE(RunAsMember({u"--save-counter"_s, folder, u"4"_s}), 0);
        else
            QVERIFY(SaveCounter(folder, 4));

        // The content must have changed from 3 to 4, or the comparisons below would also pass for
        // a write that never happened.
        QCOMPARE(ReadBytes(path), QByteArray("4\r\n"));
        struct stat after {};
        QVERIFY(::stat(name.constData(), &after) == 0);
        QCOMPARE(after.st_nlink, before.st_nlink);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode, before.st_mode);
        // The second name shows the new counter only if both names still lead to the same file.
        if (hardLink)
            QCOMPARE(ReadBytes(other), QByteArray("4\r\n"));
        if (attribute) {
            char read[64] = {};
            QCOMPARE(::getxattr(name.constData(), kAttribute, read, sizeof read), ssize_t(value.size()));
            QCOMPARE(QByteArray(read, value.size()), value);
        }
        // No temporary file stays beside it.
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // QDir sorts without regard to case by default, which would put "other-name.txt" first;
        // this sort goes by code unit, so the capital T leads as in the expected list.
        names.sort();
        const QStringList expected = hardLink ? QStringList{u"Trindletemp.txt"_s, u"other-name.txt"_s}
                                              : QStringList{u"Trindletemp.txt"_s};
        QCOMPARE(names, expected);
    }

    // The user's hidden files in the program's folder, however much they look like temporary
    // files, survive every write of the counter.
    void keepsLookAlikesBesideIt() {
        const QString folder = dir_.filePath(u"look-alikes"_s);
        QVERIFY(QDir().mkpath(folder));
        const QStringList lookAlikes{u".Trindletemp.txt.0a1b2c3d.tmp"_s, u".notes.20240315.tmp"_s,
                                     u".backup.deadbeef.tmp"_s};
        // Each file holds its own name as content, so the last loop notices one that was
        // overwritten as well as one that was removed.
        for (const QString& name : lookAlikes)
            QVERIFY(WriteBytes(folder + u'/' + name, name.toUtf8()));
        QVERIFY(SaveCounter(folder, 0)); // creates the data file
        QVERIFY(SaveCounter(folder, 4)); // replaces it
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QStringList expected = lookAlikes + QStringList{u"Trindletemp.txt"_s};
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);
        for (const QString& name : lookAlikes)
            QCOMPARE(ReadBytes(folder + u'/' + name), name.toUtf8());
    }
};

// Written out rather than generated by a QTest macro, because the two child process modes must be
// handled before QTest reads the arguments.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--probe") == 0)
        return 0;
    // The number is narrowed to quint8, so it has to lie within 0 to 255: 260 would be saved as 4.
    if (argc == 4 && std::strcmp(argv[1], "--save-counter") == 0)
        return SaveCounter(QString::fromLocal8Bit(argv[2]), quint8(std::atoi(argv[3]))) ? 0 : 1;
    TestDataFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_data_file.moc"
