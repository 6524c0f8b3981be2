// The start-up steps, the data file and the closing sequence, on scripted services: what each data
// file leads to, the refusals, the exit showing of the announcement, and that no routine goes on
// once a close it waited through has gone through.
#include "lifecycle_harness.h"
#include "tests/files/file_access.h"

#include "ui/frmReplace.h"
#include "ui/pane_edit_menu.h"
#include "ui/replace_controller.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using trindle::app::mdlMain;
using trindle::platform::ProgramClosing;
using trindle::tests::LifeHarness;
using trindle::ui::CloseCause;

Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

const QString kMissing = QStringLiteral("W:データファイルを読み込めませんでした");
const QString kReadError = QStringLiteral("W:データ読み込みの際にエラーしました。");
const QString kWriteError = QStringLiteral("W:データ書き込みできませんでした。");
const QString kAlreadyRunning = QStringLiteral("W:Trindleはすでに起動されています");
const QString kPathTooLong = QStringLiteral(
    "W:アプリケーションパスが長すぎます、もう少し浅い階層に本アプリケーションを置いて下さい。");

// A closer for mdlMain alone: records the requests, and goes through as the real one does.
struct RecordingCloser : trindle::ui::MainWindowLife {
    int requests = 0;
    void Load() override {}
    bool QueryUnload(CloseCause) override { return false; }
    void Unload() override {}
    void AskToClose(CloseCause) override {
        ++requests;
        throw ProgramClosing{};
    }
};

QPushButton* AnnouncementButton(const LifeHarness& h, const char* name) {
    return h.Announcement()->findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

class TestLifecycle : public QObject {
    Q_OBJECT
private slots:
    void startUp_data();
    void startUp();
    void aDirectoryNamedLikeTheDataFileIsNoFile();
    void secondInstanceIsRefusedWithoutTouchingAnything();
    void appDir_data();
    void appDir();
    void refusedPathWritesNoDataFile();
    void directoryNamedInBytesOnly();
    void closingSequence_data();
    void closingSequence();
    void dontShowAgainStoresFour();
    void failedWriteWarnsAndTheCloseGoesOn();
    void secondCloseRequestEndsTheClosing_data();
    void secondCloseRequestEndsTheClosing();
    void fullDiskKeepsTheOldCounter_data();
    void fullDiskKeepsTheOldCounter();
    void searchDialogClosesOnlyWhenTheCloseGoesThrough();
    void lookLaterShowsTheAnnouncementAtExit();
    void mainWindowStaysClosedWhileUnloading_data();
    void mainWindowStaysClosedWhileUnloading();
    void waitsStopTheirCallers_data();
    void waitsStopTheirCallers();
};

void TestLifecycle::startUp_data() {
    QTest::addColumn<std::optional<QByteArray>>("data");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("visitCount");
    QTest::addColumn<bool>("announcement");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QByteArray>("dataAfter"); // the file once start-up is over
    using D = std::optional<QByteArray>;
    QTest::newRow("no data file") << D() << QStringList{kMissing} << 0 << false << true
                                  << QByteArray("0\r\n");
    QTest::newRow("3") << D("3\r\n") << QStringList() << 3 << true << false << QByteArray("3\r\n");
    QTest::newRow("4") << D("4\r\n") << QStringList() << 4 << false << false << QByteArray("4\r\n");
    QTest::newRow("255 without line end")
        << D("255") << QStringList() << 255 << false << false << QByteArray("255");
    QTest::newRow("2.5 gives 2") << D("2.5") << QStringList() << 2 << true << false << QByteArray("2.5");
    QTest::newRow("3.5 gives 4") << D("3.5") << QStringList() << 4 << false << false << QByteArray("3.5");
    QTest::newRow("empty first line gives 0")
        << D("\r\n9\r\n") << QStringList() << 0 << true << false << QByteArray("\r\n9\r\n");
    QTest::newRow("zero bytes") << D("") << QStringList{kReadError} << 0 << true << false << QByteArray();
    QTest::newRow("256") << D("256\r\n") << QStringList{kReadError} << 0 << true << false
                         << QByteArray("256\r\n");
    QTest::newRow("-1") << D("-1\r\n") << QStringList{kReadError} << 0 << true << false
                        << QByteArray("-1\r\n");
}

void TestLifecycle::startUp() {
    QFETCH(std::optional<QByteArray>, data);
    QFETCH(QStringList, shown);
    QFETCH(int, visitCount);
    QFETCH(bool, announcement);
    QFETCH(bool, ended);
    QFETCH(QByteArray, dataAfter);
    LifeHarness h(data);

    QCOMPARE(h.life->Start(), !ended);
    QCOMPARE(h.Shown(), shown);
    QCOMPARE(int(h.state.VisitCount), visitCount);
    QCOMPARE(h.Announcement() != nullptr, announcement);
    QCOMPARE(h.Ended(), ended);
    // The announcement keeps the main window hidden; a refused start never shows it.
    QCOMPARE(h.window->isVisible(), !announcement && !ended);
    QCOMPARE(h.Data(), dataAfter);
    QCOMPARE(h.state.AppDir, h.dir.path() + u'/');
}

void TestLifecycle::aDirectoryNamedLikeTheDataFileIsNoFile() {
    LifeHarness h(std::nullopt);
    QVERIFY(QDir(h.dir.path()).mkdir(QStringLiteral("Trindletemp.txt")));
    QVERIFY(!h.life->Start());
    QCOMPARE(h.Shown(), (QStringList{kMissing, kWriteError}));
    QVERIFY(h.Ended());
}

void TestLifecycle::secondInstanceIsRefusedWithoutTouchingAnything() {
    LifeHarness h(QByteArray("7\r\n"));
    h.services.instanceLock.otherRunning = true;
    int boxesAtBeep = -1;
    h.services.beeper.onBeep = [&] { boxesAtBeep = int(h.services.messages.Shown().size()); };

    QVERIFY(!h.life->Start());
    QCOMPARE(h.services.beeper.beeps, 1);
    QCOMPARE(boxesAtBeep, 0); // the beep comes before the message
    QCOMPARE(h.Shown(), QStringList{kAlreadyRunning});
    QVERIFY(h.Ended());
    QVERIFY(!h.window->isVisible());
    QCOMPARE(h.services.executableDirectory.asked, 0); // no AppDir, no counter
    QVERIFY(h.state.AppDir.isEmpty());
    QCOMPARE(h.Data(), QByteArray("7\r\n")); // another run's counter stays as it was
}

void TestLifecycle::appDir_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("appDir");
    QTest::addColumn<bool>("accepted");
    const QString at234 = u'/' + QString(232, u'a'); // 233 units, and the separator makes 234
    QTest::newRow("234 units with the separator") << at234 << QChar(u'/') << at234 + u'/' << true;
    QTest::newRow("235 units") << at234 + u'b' << QChar(u'/') << at234 + QStringLiteral("b/") << false;
    QTest::newRow("root keeps its one separator")
        << QStringLiteral("/") << QChar(u'/') << QStringLiteral("/") << true;
    QTest::newRow("drive root") << QStringLiteral("C:\\") << QChar(u'\\') << QStringLiteral("C:\\") << true;
    QTest::newRow("separator appended")
        << QStringLiteral("C:\\Tools") << QChar(u'\\') << QStringLiteral("C:\\Tools\\") << true;
    // A directory that cannot be found or named: refused, never taken for the root.
    QTest::newRow("no directory") << QString() << QChar(u'/') << QString() << false;
}

void TestLifecycle::appDir() {
    QFETCH(QString, path);
    QFETCH(QChar, separator);
    QFETCH(QString, appDir);
    QFETCH(bool, accepted);
    trindle::app::AppState state;
    trindle::platform::FakeMessageBoxes messages;
    trindle::platform::FakeExecutableDirectory directory;
    directory.path = path;
    directory.separator = separator;
    RecordingCloser closer;
    mdlMain module(state, messages, directory, closer);

    bool stopped = false;
    try {
        module.CheckAppDir();
    } catch (const ProgramClosing&) {
        stopped = true;
    }
    QCOMPARE(state.AppDir, appDir);
    QCOMPARE(module.AppDirAccepted(), accepted);
    QCOMPARE(stopped, !accepted);
    QCOMPARE(closer.requests, accepted ? 0 : 1);
    QCOMPARE(messages.Shown().size(), std::size_t(accepted ? 0 : 1));
    QCOMPARE(module.DataFilePath(), appDir + QStringLiteral("Trindletemp.txt"));
}

// The closing sequence after a refused path writes nothing: the box about the path is the only one,
// where a write to the missing folder would have added the write error.
void TestLifecycle::refusedPathWritesNoDataFile() {
    LifeHarness h(QByteArray("2\r\n"));
    h.services.executableDirectory.path = h.dir.path() + u'/' + QString(240, u'x');
    QVERIFY(!h.life->Start());
    QCOMPARE(h.Shown(), QStringList{kPathTooLong});
    QVERIFY(h.Ended());
    QCOMPARE(h.Data(), QByteArray("2\r\n"));
}

// A directory whose name is not UTF-8 has no exact name as text; its bytes still lead to the data
// file, which is read and written there.
void TestLifecycle::directoryNamedInBytesOnly() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + "/sj_\x83\x65\x83\x58\x83\x67";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    const QByteArray data = folder + "/Trindletemp.txt";
    // QDir cannot remove what it can only name with replacement characters: the folder goes by its
    // bytes, whatever the test's outcome, and then the temporary folder is empty enough to go.
    auto removeFolder = qScopeGuard([&] {
        ::unlink(data.constData());
        ::rmdir(folder.constData());
    });
    const auto write = [&](const char* bytes) {
        FILE* file = std::fopen(data.constData(), "wb");
        return file && std::fputs(bytes, file) >= 0 && std::fclose(file) == 0;
    };
    const auto read = [&] {
        char bytes[16] = {};
        FILE* file = std::fopen(data.constData(), "rb");
        if (!file)
            return QByteArray("<none>");
        const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
        std::fclose(file);
        return QByteArray(bytes, qsizetype(got));
    };
    QVERIFY(write("7\r\n"));
    trindle::app::AppState state;
    trindle::platform::FakeMessageBoxes messages;
    trindle::platform::FakeExecutableDirectory directory;
    directory.path = QFile::decodeName(folder); // with replacement characters
    directory.nativePath = folder;
    RecordingCloser closer;
    mdlMain module(state, messages, directory, closer);

    module.CheckAppDir();
    QVERIFY(module.AppDirAccepted());
    QCOMPARE(state.AppDir, directory.path + u'/');
    module.LoadCounterFile();
    QCOMPARE(int(state.VisitCount), 7);
    state.VisitCount = 5;
    module.SaveCounterFile();
    QVERIFY(messages.Shown().empty());
    QCOMPARE(read(), QByteArray("5\r\n"));
    // Without a data file there, the missing file's message, and the closing sequence creates it.
    QVERIFY(::unlink(data.constData()) == 0);
    mdlMain again(state, messages, directory, closer);
    again.CheckAppDir();
    QVERIFY_THROWS_EXCEPTION(ProgramClosing, again.LoadCounterFile());
    QCOMPARE(messages.Shown().size(), std::size_t(1));
    QCOMPARE(QStringLiteral("W:") + messages.Shown().front().text, kMissing);
    state.VisitCount = 0;
    again.SaveCounterFile();
    QCOMPARE(read(), QByteArray("0\r\n"));
    removeFolder.dismiss();
    QVERIFY(::unlink(data.constData()) == 0 && ::rmdir(folder.constData()) == 0); // nothing else left in it
    QVERIFY(dir.remove());
}

void TestLifecycle::closingSequence_data() {
    QTest::addColumn<int>("exitAnnounce");
    QTest::addColumn<CloseCause>("cause");
    QTest::addColumn<bool>("cancelled");
    const CloseCause causes[] = {CloseCause::User, CloseCause::Program, CloseCause::TaskManager,
                                 CloseCause::SessionEnd};
    const char* names[] = {"close box", "quit button", "SIGTERM", "log-off"};
    for (int exitAnnounce : {0, 1, 2}) {
        for (int i = 0; i < 4; ++i) {
            const bool cancelled = exitAnnounce == 1 && causes[i] != CloseCause::SessionEnd;
            QTest::addRow("ExitAnnounce %d, %s", exitAnnounce, names[i])
                << exitAnnounce << causes[i] << cancelled;
        }
    }
}

void TestLifecycle::closingSequence() {
    QFETCH(int, exitAnnounce);
    QFETCH(CloseCause, cause);
    QFETCH(bool, cancelled);
    LifeHarness h(QByteArray("4\r\n"));
    QVERIFY(h.life->Start());
    h.state.ExitAnnounce = quint8(exitAnnounce);
    h.state.VisitCount = 2;

    switch (cause) {
    case CloseCause::User:
        h.window->close();
        break;
    case CloseCause::Program:
        h.Click(11);
        break;
    case CloseCause::TaskManager:
        h.services.termination.Raise();
        break;
    case CloseCause::SessionEnd:
        h.services.sessionEnd.EndSession();
        break;
    }
    // The counter is written at every close request, the cancelled one included.
    QCOMPARE(h.Data(), QByteArray("2\r\n"));
    QCOMPARE(h.Ended(), !cancelled);
    QCOMPARE(h.Announcement() != nullptr, cancelled);
    QVERIFY(!h.window->isVisible());
    QCOMPARE(int(h.state.ExitAnnounce), cancelled ? 2 : exitAnnounce);
    if (cancelled) {
        QVERIFY(h.Announcement()->ExitMode());
        QCOMPARE(AnnouncementButton(h, "Command2")->text(), QStringLiteral("次回起動時に見る"));
    }
    QVERIFY(h.Shown().isEmpty());
}

void TestLifecycle::dontShowAgainStoresFour() {
    LifeHarness h(QByteArray("1\r\n"));
    QVERIFY(h.life->Start());
    h.Announcement()->findChild<QCheckBox*>(QStringLiteral("Check1"))->click();
    QVERIFY(h.state.DontShowAgain);
    AnnouncementButton(h, "Command1")->click();
    QVERIFY(h.window->isVisible());
    h.Click(11);
    QVERIFY(h.Ended());
    QCOMPARE(h.Data(), QByteArray("4\r\n"));
}

void TestLifecycle::failedWriteWarnsAndTheCloseGoesOn() {
    LifeHarness h(QByteArray("4\r\n"));
    QVERIFY(h.life->Start());
    // The data file's place turns into a folder: the write cannot replace it.
    QVERIFY(QFile::remove(h.DataPath()));
    QVERIFY(QDir(h.dir.path()).mkpath(QStringLiteral("Trindletemp.txt/inside")));
    h.Click(11);
    QCOMPARE(h.Shown(), QStringList{kWriteError});
    QVERIFY(h.Ended());
}

// A close request while the closing sequence's message box about the failed write waits (a second
// close signal, the end of the log-on) ends the closing there and then, the exit showing of the
// announcement included; no box follows.
void TestLifecycle::secondCloseRequestEndsTheClosing_data() {
    QTest::addColumn<int>("exitAnnounce");
    QTest::addColumn<CloseCause>("second");
    QTest::newRow("close signal") << 0 << CloseCause::TaskManager;
    QTest::newRow("end of the log-on") << 0 << CloseCause::SessionEnd;
    QTest::newRow("close signal during the exit showing's first close") << 1 << CloseCause::TaskManager;
}

void TestLifecycle::secondCloseRequestEndsTheClosing() {
    QFETCH(int, exitAnnounce);
    QFETCH(CloseCause, second);
    LifeHarness h(QByteArray("4\r\n"));
    QVERIFY(h.life->Start());
    h.state.ExitAnnounce = quint8(exitAnnounce);
    QVERIFY(QFile::remove(h.DataPath()));
    QVERIFY(QDir(h.dir.path()).mkpath(QStringLiteral("Trindletemp.txt/inside")));
    bool endedWhileWaiting = false;
    h.services.messages.onShow = [&](const trindle::platform::ShownMessage&) {
        if (second == CloseCause::TaskManager)
            h.services.termination.Raise();
        else
            h.services.sessionEnd.EndSession();
        endedWhileWaiting = h.Ended();
    };
    h.services.termination.Raise();
    QVERIFY(endedWhileWaiting);
    QCOMPARE(h.services.processEnd.ends, 1);
    QCOMPARE(h.Shown(), QStringList{kWriteError});
    QVERIFY(h.Announcement() == nullptr);
    QVERIFY(!h.window->isVisible());
}

// On a full disk the write fails before it changes anything: the old counter stays whole rather than
// leaving an empty file, and no temporary file is left behind. Where the folder takes no temporary
// file, the file is rewritten in place into room reserved first: the file's own room when it has
// some, so the counter is written; none when it is all holes (as a file whose blocks are shared with
// another can be on other filesystems), so the write fails and the old bytes stay.
void TestLifecycle::fullDiskKeepsTheOldCounter_data() {
    QTest::addColumn<bool>("folderRefusesNewFiles");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<bool>("written");
    QTest::newRow("writable folder") << false << QByteArray("3\r\n") << false;
    QTest::newRow("folder refuses a temporary file") << true << QByteArray("3\r\n") << true;
    QTest::newRow("folder refuses a temporary file, a file of holes") << true << QByteArray(3, '\0') << false;
}

void TestLifecycle::fullDiskKeepsTheOldCounter() {
    QFETCH(bool, folderRefusesNewFiles);
    QFETCH(QByteArray, old);
    QFETCH(bool, written);
    const QString tiny = qEnvironmentVariable("TRINDLE_TINY_FS");
    if (tiny.isEmpty())
        QSKIP("needs the tiny filesystem of test_lifecycle_full_disk");
    trindle::testing::HonourPermissionBits(); // a read-only folder must refuse this process too
    trindle::app::AppState state;
    trindle::platform::FakeMessageBoxes messages;
    trindle::platform::FakeExecutableDirectory directory;
    directory.path = tiny;
    RecordingCloser closer;
    mdlMain module(state, messages, directory, closer);
    module.CheckAppDir();
    const bool holes = old.count('\0') == old.size();
    QVERIFY(trindle::testing::WriteBytes(module.DataFilePath(), holes ? QByteArray() : old));
    if (holes)
        QVERIFY(QFile::resize(module.DataFilePath(), old.size())); // no space of its own
    const QString filler = tiny + QStringLiteral("/filler");
    {
        // Fill what is left of the filesystem.
        QFile file(filler);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (file.write(block) == block.size()) {
        }
    }
    const QByteArray folder = QFile::encodeName(tiny);
    if (folderRefusesNewFiles)
        QVERIFY(::chmod(folder.constData(), 0555) == 0);
    state.VisitCount = 4;
    module.SaveCounterFile();
    const QByteArray kept = trindle::testing::ReadBytes(module.DataFilePath());
    const QStringList left = QDir(tiny).entryList(QDir::Files | QDir::Hidden);
    QVERIFY(::chmod(folder.constData(), 0755) == 0);
    QVERIFY(QFile::remove(filler));
    QVERIFY(QFile::remove(module.DataFilePath()));

    QCOMPARE(messages.Shown().size(), std::size_t(written ? 0 : 1));
    if (!written)
        QCOMPARE(messages.Shown().front().text, QStringLiteral("データ書き込みできませんでした。"));
    QCOMPARE(kept, written ? QByteArray("4\r\n") : old);
    QCOMPARE(left, (QStringList{QStringLiteral("filler"), QStringLiteral("Trindletemp.txt")}));
}

// The search dialog goes with the main window only when the close goes through, not at a first close
// that the announcement's exit showing cancels.
void TestLifecycle::searchDialogClosesOnlyWhenTheCloseGoesThrough() {
    LifeHarness h(QByteArray("4\r\n"));
    QVERIFY(h.life->Start());
    h.window->Text1()->StoreText(u"abc");
    h.Click(3); // replace: opens the search and replace dialog
    QVERIFY(h.window->Replace().Dialog());
    h.state.ExitAnnounce = 1;

    h.window->close();
    QVERIFY(!h.Ended());
    QVERIFY(h.window->Replace().Dialog()); // still open behind the announcement
    AnnouncementButton(h, "Command1")->click();
    QVERIFY(h.Ended());
    QVERIFY(!h.window->Replace().Dialog());
    QVERIFY(!h.Announcement());
}

// Start with 3: a picture click makes 4, look-later holds it at 3 and brings the announcement back
// in its exit form at the close, where its Command2 ends the program with 3 stored.
void TestLifecycle::lookLaterShowsTheAnnouncementAtExit() {
    LifeHarness h(QByteArray("3\r\n"));
    QVERIFY(h.life->Start());
    QVERIFY(!h.window->isVisible());
    h.Announcement()->Image1Click();
    QCOMPARE(int(h.state.VisitCount), 4);
    QCOMPARE(AnnouncementButton(h, "Command2")->text(), QStringLiteral("後でゆっくり見る(&C)"));
    AnnouncementButton(h, "Command2")->click();
    QCOMPARE(int(h.state.ExitAnnounce), 1);
    QCOMPARE(int(h.state.VisitCount), 3);
    QVERIFY(h.window->isVisible());
    QVERIFY(!h.Announcement());

    h.Click(11);
    QVERIFY(!h.Ended());
    QVERIFY(!h.window->isVisible());
    QCOMPARE(h.Data(), QByteArray("3\r\n")); // already written at the cancelled close
    QVERIFY(h.Announcement());
    QVERIFY(h.Announcement()->ExitMode());
    QCOMPARE(int(h.state.ExitAnnounce), 2);

    h.state.VisitCount = 4; // say another picture click
    AnnouncementButton(h, "Command2")->click();
    QVERIFY(h.Ended());
    QCOMPARE(h.Data(), QByteArray("3\r\n"));
    QVERIFY(!h.Announcement());
    QVERIFY(!h.window->isVisible());
}

// A close that arrives while the announcement of start-up keeps the main window hidden: the unload
// handler closes the announcement, whose own unload would show the main window again. The window
// stays closed up to the end of the process, not shown again until the close hides it.
void TestLifecycle::mainWindowStaysClosedWhileUnloading_data() {
    QTest::addColumn<CloseCause>("cause");
    QTest::newRow("SIGTERM") << CloseCause::TaskManager;
    QTest::newRow("log-off") << CloseCause::SessionEnd;
    QTest::newRow("close box") << CloseCause::User;
}

void TestLifecycle::mainWindowStaysClosedWhileUnloading() {
    QFETCH(CloseCause, cause);
    LifeHarness h(QByteArray("1\r\n"));
    QVERIFY(h.life->Start());
    QVERIFY(h.Announcement());
    QVERIFY(!h.window->isVisible());
    bool visibleAtEnd = true;
    h.services.processEnd.onEnd = [&] { visibleAtEnd = h.window->isVisible(); };

    if (cause == CloseCause::TaskManager)
        h.services.termination.Raise();
    else if (cause == CloseCause::SessionEnd)
        h.services.sessionEnd.EndSession();
    else
        h.window->close();

    QVERIFY(h.Ended());
    QVERIFY(!h.Announcement());
    QVERIFY(!visibleAtEnd);
    QVERIFY(!h.window->isVisible());
}

// Each kind of wait, with the program closed while it waits (by the quit button or by SIGTERM): the
// caller does nothing more of its command.
void TestLifecycle::waitsStopTheirCallers_data() {
    QTest::addColumn<QString>("wait");
    QTest::addColumn<bool>("byQuit");
    for (const char* wait : {"question box", "information box", "open dialog", "save dialog",
                             "clipboard read", "context menu", "pending events"}) {
        QTest::addRow("%s, quit", wait) << QString::fromLatin1(wait) << true;
        QTest::addRow("%s, SIGTERM", wait) << QString::fromLatin1(wait) << false;
    }
}

void TestLifecycle::waitsStopTheirCallers() {
    QFETCH(QString, wait);
    QFETCH(bool, byQuit);
    LifeHarness h(QByteArray("4\r\n"));
    QVERIFY(h.life->Start());
    const auto closeNow = [&] {
        if (byQuit)
            h.window->Command(11)->click();
        else
            h.services.termination.Raise();
    };
    const QString upper = QStringLiteral("a b");
    h.window->Text1()->StoreText(upper);
    h.window->Text2()->StoreText(u"old");
    QFile file(h.dir.filePath(QStringLiteral("in.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("loaded") == 6);
    file.close();

    if (wait == u"question box") {
        h.services.messages.Script({trindle::platform::Answer::Yes}); // the overwrite question
        h.services.messages.onShow = [&](const auto&) { closeNow(); };
        h.Click(1);
        QCOMPARE(h.window->Text2()->Text(), QStringLiteral("old"));
    } else if (wait == u"information box") {
        // Too long a find text: the box, then the emptying of the box, which must not happen.
        h.window->Text2()->StoreText(QStringView());
        h.Click(3);
        QVERIFY(h.window->Replace().Dialog());
        auto* find = h.window->Replace().Dialog()->findChild<trindle::platform::ExactTextEdit*>(
            QStringLiteral("Text1"));
        h.services.messages.onShow = [&](const auto&) { closeNow(); };
        const QString tooLong(60001, u'x');
        find->StoreText(tooLong);
        QCOMPARE(find->TextLength(), 60001);
    } else if (wait == u"open dialog" || wait == u"save dialog") {
        const bool open = wait == u"open dialog";
        h.services.fileDialogs.ChooseNext(open ? file.fileName() : h.dir.filePath(QStringLiteral("out.txt")));
        h.services.fileDialogs.OnChosen([&](const QString&) { closeNow(); });
        h.window->MenuItem(open ? u"mnuOpen" : u"mnu1Name")->trigger();
        QCOMPARE(h.window->Text1()->Text(), upper);
        QVERIFY(!QFile::exists(h.dir.filePath(QStringLiteral("out.txt"))));
        // The command does not switch its commands back on.
        QVERIFY(!h.window->mnuFile()->menuAction()->isEnabled());
    } else if (wait == u"clipboard read") {
        h.services.clipboard.content = QStringLiteral("zz");
        h.services.clipboard.whileReading = [&] { closeNow(); };
        h.state.ActivePane = 1;
        QVERIFY_THROWS_EXCEPTION(ProgramClosing, h.window->EditMenu().Run(trindle::ui::EditCommand::Paste));
        QCOMPARE(h.window->Text1()->Text(), upper);
    } else if (wait == u"context menu") {
        h.window->EditMenu().SetMenuShower([&](QMenu&, QPoint) { closeNow(); });
        QVERIFY_THROWS_EXCEPTION(ProgramClosing, h.window->EditMenu().MouseUp(1, Qt::RightButton, {}));
    } else if (wait == u"pending events") {
        // The Ctrl+V guard lets pending events run; one of them closes the program.
        QTimer::singleShot(0, closeNow);
        int key = Qt::Key_V;
        h.services.clipboard.content = QString();
        QVERIFY_THROWS_EXCEPTION(ProgramClosing, h.window->EditMenu().KeyDown(key, Qt::ControlModifier));
        QCOMPARE(key, int(Qt::Key_V)); // the guard's own decision never came
    }
    QVERIFY(h.Ended());
    QCOMPARE(h.services.processEnd.ends, 1);
    QCOMPARE(h.Data(), QByteArray("4\r\n"));
    QVERIFY(!h.window->isVisible());
    QVERIFY(!h.state.Busy);
}

QTEST_MAIN(TestLifecycle)
#include "test_lifecycle.moc"
