// The process services on Qt and Linux: the single-instance lock and its stale files, SIGTERM
// through the self-pipe, and the orderly end, which ends every kind of nested wait at once and makes
// the guarded waits stop their callers.
#include "platform/closing_guards.h"
#include "platform/qt_close_signals.h"
#include "platform/qt_file_dialog_service.h"
#include "platform/qt_message_boxes.h"
#include "platform/qt_process_services.h"

#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using trindle::platform::ProgramClosing;
using trindle::platform::QtInstanceLock;
using trindle::platform::QtProcessEnd;

class TestProcessServices : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void instanceLock_data();
    void instanceLock();
    void secondLockOfOneRunIsRefused();
    void sigtermArrivesFromTheEventLoop();
    void urlOpenerRefusesAMissingLocalPage();
    void endingStopsEveryWait_data();
    void endingStopsEveryWait();
};

namespace {

// The pid of a process that has ended.
qint64 GonePid() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

} // namespace

// An end leaves Qt's "quit now" mark set until an application event loop has run; one short run
// clears it, so that the next test's waits wait again.
void TestProcessServices::cleanup() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

void TestProcessServices::instanceLock_data() {
    QTest::addColumn<QByteArray>("content"); // of a lock file already there; "-" for none
    QTest::addColumn<bool>("blocked");
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    QTest::newRow("no lock file") << QByteArray("-") << false;
    QTest::newRow("left by a killed run") << QByteArray::number(GonePid()) + "\ntrindle\n" + host + "\n"
                                          << false;
    QTest::newRow("empty, left by a crash") << QByteArray() << false;
    QTest::newRow("unreadable") << QByteArray("garbage") << false;
    // This test's own pid stands for a live holder that does not answer (stopped with SIGSTOP): the
    // lock goes by whether the process exists, never by whether it responds.
    QTest::newRow("held by a live process")
        << QByteArray::number(QCoreApplication::applicationPid()) + "\n" +
               QCoreApplication::applicationName().toUtf8() + "\n" + host + "\n"
        << true;
}

void TestProcessServices::instanceLock() {
    QFETCH(QByteArray, content);
    QFETCH(bool, blocked);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trindle.lock"));
    if (content != "-") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QtInstanceLock lock(path);
    QCOMPARE(lock.AnotherInstanceRunning(), blocked);
    if (!blocked) {
        // Taken over: the file now names this process.
        QLockFile probe(path);
        qint64 pid = 0;
        QString host, app;
        QVERIFY(probe.getLockInfo(&pid, &host, &app));
        QCOMPARE(pid, QCoreApplication::applicationPid());
    }
}

void TestProcessServices::secondLockOfOneRunIsRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trindle.lock"));
    QtInstanceLock first(path);
    QtInstanceLock second(path);
    QVERIFY(!first.AnotherInstanceRunning());
    QVERIFY(second.AnotherInstanceRunning());
    QVERIFY(!first.AnotherInstanceRunning()); // asking again keeps the lock it holds
}

void TestProcessServices::sigtermArrivesFromTheEventLoop() {
    trindle::platform::QtTerminationSignal termination;
    QSignalSpy received(&termination, &trindle::platform::TerminationSignal::received);
    QVERIFY(::raise(SIGTERM) == 0);
    QCOMPARE(received.count(), 0); // not from inside the signal handler
    QVERIFY(received.wait(2000));
    QCOMPARE(received.count(), 1);
}

void TestProcessServices::urlOpenerRefusesAMissingLocalPage() {
    trindle::platform::QtUrlOpener opener;
    QTemporaryDir dir;
    QVERIFY(!opener.Open(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.html"))).toString()));
    QVERIFY(!opener.Open(QUrl::fromLocalFile(dir.path()).toString())); // a folder is no page
    QVERIFY(!opener.Open(QString()));
}

// Each kind of nested wait, waiting in its own event loop when the process end comes: the wait ends
// at once, and the guarded one throws instead of answering. The menu is no service of its own; the
// window that shows it stops after it in the same way (StopIfClosing).
void TestProcessServices::endingStopsEveryWait_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("warning box") << 0;
    QTest::newRow("question box") << 1;
    QTest::newRow("open dialog") << 2;
    QTest::newRow("save dialog") << 3;
    QTest::newRow("context menu") << 4;
}

void TestProcessServices::endingStopsEveryWait() {
    QFETCH(int, kind);
    QtProcessEnd end;
    trindle::platform::QtMessageBoxes boxes;
    trindle::platform::QtFileDialogService dialogs(nullptr);
    trindle::platform::GuardedMessageBoxes guardedBoxes(boxes, end);
    trindle::platform::GuardedFileDialogs guardedDialogs(dialogs, end);
    QMenu menu;
    menu.addAction(QStringLiteral("item"));

    bool waited = false;
    QTimer::singleShot(200, [&] {
        waited = true;
        end.End();
    });
    const std::function<void()> waits[] = {
        [&] { guardedBoxes.Warning(QStringLiteral("w")); },
        [&] { (void)guardedBoxes.Question(QStringLiteral("q")); },
        [&] { (void)guardedDialogs.ChooseFileToOpen(); },
        [&] { (void)guardedDialogs.ChooseFileToSave(); },
        [&] {
            menu.exec(QPoint(10, 10));
            trindle::platform::StopIfClosing(end);
        },
    };
    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    try {
        waits[kind]();
    } catch (const ProgramClosing&) {
        stopped = true;
    }
    QVERIFY(waited);
    QVERIFY(stopped);
    QVERIFY(clock.elapsed() < 5000);
    // A wait that would start now returns at once, without showing anything.
    QVERIFY_THROWS_EXCEPTION(ProgramClosing, guardedBoxes.Warning(QStringLiteral("late")));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

QTEST_MAIN(TestProcessServices)
#include "test_process_services.moc"
