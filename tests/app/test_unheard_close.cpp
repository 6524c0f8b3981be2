// A close signal that the user-interface thread never hears: the copy of the counter that the
// watchdog writes follows what the closing sequence would write, and a program whose user-interface
// thread is stuck in a read that never returns still stores its counter and ends when the signal
// comes. The stuck program is this binary again, started in a child process.
#include "app/counter_copy.h"
#include "lifecycle_harness.h"
#include "platform/close_watchdog.h"
#include "platform/qt_termination_signal.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace std::chrono_literals;
using trindle::tests::LifeHarness;

namespace {

constexpr const char* kChildDir = "TRINDLE_TEST_STUCK_DIR";     // the child's application directory
constexpr const char* kChildTicks = "TRINDLE_TEST_STUCK_TICKS"; // 1: the do-not-show-again box is ticked

// Lets the event loop wait once, as it does between any two handlers.
void LetTheLoopWait() {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program's pieces on scripted services, with the real close signals and their watchdog: the
// application directory and its data file are the parent's. Once the event loop has waited with the
// state of the test's choosing, a handler blocks in a read that never returns.
int RunStuckChild() {
    int argc = 1;
    char name[] = "stuck";
    char* argv[] = {name, nullptr};
    // Live signals, whatever the test run was started with (a background job ignores SIGINT).
    for (const int signal : trindle::platform::QtTerminationSignal::kCloseSignals)
        std::signal(signal, SIG_DFL);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    trindle::platform::FakeServices services;
    services.executableDirectory.path = QString::fromLocal8Bit(std::getenv(kChildDir));
    trindle::app::CounterCopy copy;
    trindle::platform::CloseWatchdog watchdog([&] { copy.Write(); }, 200ms);
    trindle::platform::QtTerminationSignal termination(watchdog);
    const trindle::platform::Services fake = services.Bundle();
    const trindle::platform::Services bundle{fake.messages,  fake.clipboard,    fake.fileDialogs,
                                             fake.codePage,  fake.instanceLock, fake.executableDirectory,
                                             fake.beeper,    fake.urls,         fake.handCursor,
                                             termination,    fake.sessionEnd,   fake.processEnd,
                                             fake.waitCursor};
    trindle::app::AppState state;
    trindle::ui::frmMain window(state, bundle);
    trindle::app::Lifecycle life(state, bundle, window);
    life.KeepCounterCopy(copy);
    if (!life.Start())
        return 3;

    bool changed = false;
    QTimer::singleShot(0, [&] {
        state.DontShowAgain = std::getenv(kChildTicks)[0] == '1'; // as the announcement's box does
        changed = true;
    });
    // Connected after the life's own update of the copy, so it runs after it.
    bool blocked = false;
    QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &window, [&] {
            if (!changed || blocked)
                return;
            blocked = true;
            QTimer::singleShot(0, [] {
                int never[2];
                if (::pipe(never) != 0)
                    std::_Exit(4);
                std::fputs("stuck\n", stdout);
                std::fflush(stdout);
                char byte;
                [[maybe_unused]] const ssize_t got = ::read(never[0], &byte, 1); // no one ever writes
                std::_Exit(5);
            });
        });
    return QApplication::exec();
}

} // namespace

class TestUnheardClose : public QObject {
    Q_OBJECT
private slots:
    void copyHoldsWhatTheClosingWrites();
    void refusedStartLeavesNothingToWrite();
    void stuckProgramStoresTheCounterAndEnds_data();
    void stuckProgramStoresTheCounterAndEnds();
};

// The copy is what the closing would write at each moment, and the closing writes the same.
void TestUnheardClose::copyHoldsWhatTheClosingWrites() {
    LifeHarness h(QByteArray("2\r\n"));
    trindle::app::CounterCopy copy;
    h.life->KeepCounterCopy(copy);
    QVERIFY(h.life->Start());
    LetTheLoopWait();
    h.WriteData("x");
    QVERIFY(copy.Write());
    QCOMPARE(h.Data(), QByteArray("2\r\n"));

    h.state.VisitCount = 3;
    h.state.DontShowAgain = true;
    QVERIFY(copy.Write());
    QCOMPARE(h.Data(), QByteArray("2\r\n")); // a handler's change counts once the loop waits again
    LetTheLoopWait();
    QVERIFY(copy.Write());
    QCOMPARE(h.Data(), QByteArray("4\r\n"));

    h.WriteData("x");
    h.services.termination.Raise();
    QCOMPARE(h.Data(), QByteArray("4\r\n"));
}

// Before the application directory is accepted, the closing writes no data file, and the copy
// neither: a refused second instance would write into the current directory.
void TestUnheardClose::refusedStartLeavesNothingToWrite() {
    LifeHarness h(QByteArray("7\r\n"));
    h.services.instanceLock.otherRunning = true;
    trindle::app::CounterCopy copy;
    h.life->KeepCounterCopy(copy);
    QVERIFY(!h.life->Start());
    LetTheLoopWait();
    QVERIFY(!copy.Write());
    QCOMPARE(h.Data(), QByteArray("7\r\n"));
}

void TestUnheardClose::stuckProgramStoresTheCounterAndEnds_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("SIGTERM, the counter as read")
        << QByteArray("7\r\n") << false << int(SIGTERM) << QByteArray("7\r\n");
    QTest::newRow("SIGHUP, do-not-show-again ticked")
        << QByteArray("2\r\n") << true << int(SIGHUP) << QByteArray("4\r\n");
    QTest::newRow("SIGINT, do-not-show-again ticked")
        << QByteArray("0") << true << int(SIGINT) << QByteArray("4\r\n");
}

void TestUnheardClose::stuckProgramStoresTheCounterAndEnds() {
    QFETCH(QByteArray, data);
    QFETCH(bool, ticked);
    QFETCH(int, signal);
    QFETCH(QByteArray, stored);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Trindletemp.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
    file.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildDir), dir.path());
    environment.insert(QString::fromLatin1(kChildTicks), ticked ? QStringLiteral("1") : QStringLiteral("0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    auto killed = qScopeGuard([&] {
        child.kill();
        child.waitForFinished();
    });
    QVERIFY(child.waitForStarted());
    while (!child.canReadLine())
        QVERIFY2(child.waitForReadyRead(60000), "the child never got stuck");
    QCOMPARE(child.readLine(), QByteArray("stuck\n"));

    QVERIFY(::kill(pid_t(child.processId()), signal) == 0);
    QVERIFY2(child.waitForFinished(60000), "the stuck child did not end on its close signal");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 128 + signal);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), stored);
}

int main(int argc, char* argv[]) {
    if (std::getenv(kChildDir))
        return RunStuckChild();
    QApplication app(argc, argv);
    TestUnheardClose test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_unheard_close.moc"
