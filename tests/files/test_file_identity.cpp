// Saving over another user's file keeps it that user's file, and a user's own set-ID file keeps its
// bits. Needs root, to hand out the files and to run the save as a second user through setpriv;
// skipped otherwise. The same binary, called with --save PATH TEXT, is the saving user's process.
#include "encoding/icu_code_page_converter.h"
#include "file_access.h"
#include "files/file_error.h"
#include "files/text_file_saver.h"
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
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace trindle::testing;

namespace {

// Turns a FileError into false, so that the result can serve as an exit status when this runs in
// the second user's process. Other exceptions are not caught.
bool Save(const QString& path, const QString& text) {
    try {
        const trindle::platform::IcuCodePageConverter utf8("UTF-8");
        trindle::files::TextFileSaver saver(utf8);
        saver.Open(path);
        saver.WriteAndCommit(text);
        return true;
    } catch (const trindle::files::FileError&) {
        return false;
    }
}

// Starts this binary again as the second user; main() there calls Save() and answers with 0 for
// success.
bool SaveAsMember(const QString& path, const QString& text) {
    return RunAsMember({u"--save"_s, path, text}) == 0;
}

} // namespace

class TestFileIdentity : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    // A skip in initTestCase skips every test of the class, so the tests can rely on being root
    // and on a second user who can run this binary.
    void initTestCase() {
        if (::geteuid() != 0)
            QSKIP("needs root, to give files to other users");
        if (QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
            QSKIP("needs setpriv");
        if (RunAsMember({u"--probe"_s}) != 0)
            QSKIP("the second user cannot run this binary where it was built");
        QVERIFY(dir_.isValid());
        // QTemporaryDir makes its folder for the owner alone. The second user must be able to pass
        // through it to reach the files inside.
        QVERIFY(::chmod(QFile::encodeName(dir_.path()).constData(), 0755) == 0);
    }

    void keepsOwnerGroupAndMode_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<bool>("asRoot");
        QTest::addColumn<int>("expectedMode"); // -1: whatever the kernel leaves after a write
        QTest::newRow("group member saves another's file")
            << 0777 << int(SharedGroup) << 0664 << false << 0664;
        // Here someone other than the owner writes to the file, and the kernel may clear its
        // set-ID bits for that. The mode is therefore not compared, while owner and group still
        // are.
        QTest::newRow("group member saves another's set-ID file")
            << 0777 << int(SharedGroup) << 06775 << false << -1;
        // In a sticky folder only root and the owners of the file or the folder may rename or
        // remove an entry. The member can write to this file but cannot put a new one in its
        // place.
        QTest::newRow("writable file of another in a sticky folder")
            << 01777 << int(OwnersGroup) << 0666 << false << 0666;
        QTest::newRow("root saves another's set-user-ID file")
            << 0755 << int(OwnersGroup) << 04755 << true << 04755;
        QTest::newRow("root saves another's private file")
            << 0755 << int(OwnersGroup) << 0600 << true << 0600;
    }
    void keepsOwnerGroupAndMode() {
        QFETCH(int, folderMode);
        QFETCH(int, group);
        QFETCH(int, fileMode);
        QFETCH(bool, asRoot);
        QFETCH(int, expectedMode);
        // Each row gets a folder of its own, so the listing at the end sees only what this row's
        // save left behind.
        const QString folder =
            dir_.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray folderName = QFile::encodeName(folder);
        QVERIFY(::chmod(folderName.constData(), mode_t(folderMode)) == 0);
        const QString path = folder + u"/shared.txt"_s;
        const QByteArray name = QFile::encodeName(path);
        {
            // The block closes the file, so the old text is on disk before the ownership changes
            // and the save begins.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("the owner's old text") > 0);
        }
        // Owner first, mode second: changing the owner of an executable file clears its set-ID
        // bits, so 06775 set beforehand would not last.
        QVERIFY(::chown(name.constData(), Owner, gid_t(group)) == 0);
        QVERIFY(::chmod(name.constData(), mode_t(fileMode)) == 0);

        const QString text = u"新しい text"_s;
        QVERIFY(asRoot ? Save(path, text) : SaveAsMember(path, text));

        QCOMPARE(ReadBytes(path), text.toUtf8());
        struct stat info {};
        QVERIFY(::stat(name.constData(), &info) == 0);
        QCOMPARE(info.st_uid, Owner);
        QCOMPARE(info.st_gid, gid_t(group));
        // 07777 keeps the permission, set-ID and sticky bits and drops the file type that st_mode
        // also carries.
        if (expectedMode >= 0)
            QCOMPARE(int(info.st_mode & 07777), expectedMode);
        // No temporary file may remain. Hidden entries are listed too, in case its name starts
        // with a dot.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"shared.txt"_s});
    }

    // A user saving a set-ID file of their own: the write clears the bits of the temporary file
    // that got them before it, so they are put back once the content is in, and the file is still
    // replaced (a new inode) rather than rewritten in place.
    void ownerKeepsTheSetIdBits_data() {
        QTest::addColumn<int>("fileMode");
        QTest::newRow("set-user-ID") << 04755;
        QTest::newRow("set-group-ID, group executable") << 02775;
        QTest::newRow("both") << 06775;
    }
    void ownerKeepsTheSetIdBits() {
        QFETCH(int, fileMode);
        const QString folder =
            dir_.filePath(u"own-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray folderName = QFile::encodeName(folder);
        // The member owns the folder, so with 0755 they can create a temporary file in it and
        // rename that over the old one.
        QVERIFY(::chown(folderName.constData(), Member, SharedGroup) == 0);
        QVERIFY(::chmod(folderName.constData(), 0755) == 0);
        const QString path = folder + u"/own.txt"_s;
        const QByteArray name = QFile::encodeName(path);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("the member's old text") > 0);
        }
        QVERIFY(::chown(name.constData(), Member, SharedGroup) == 0);
        QVERIFY(::chmod(name.constData(), mode_t(fileMode)) == 0);
        // Keeps the inode number from before the save. A different one afterwards shows that the
        // file was replaced, not written over.
        struct stat before {};
        QVERIFY(::stat(name.constData(), &before) == 0);

        const QString text = u"新しい text"_s;
        QVERIFY(SaveAsMember(path, text));

        QCOMPARE(ReadBytes(path), text.toUtf8());
        struct stat info {};
        QVERIFY(::stat(name.constData(), &info) == 0);
        QCOMPARE(info.st_uid, Member);
        QCOMPARE(info.st_gid, SharedGroup);
        QCOMPARE(int(info.st_mode & 07777), fileMode);
        QVERIFY(info.st_ino != before.st_ino);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"own.txt"_s});
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Both helper calls are answered before Qt Test sees the arguments, which it would not know.
    // --probe does nothing but succeed, and so shows that the second user can start this binary.
    if (argc == 2 && std::strcmp(argv[1], "--probe") == 0)
        return 0;
    if (argc == 4 && std::strcmp(argv[1], "--save") == 0)
        return Save(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    TestFileIdentity test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_identity.moc"
