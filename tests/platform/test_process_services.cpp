// The process services on Qt and Linux: the single-instance lock and the name it goes by, the close
// signals through the self-pipe, and the orderly end, which ends every kind of nested wait at once
// and makes the guarded waits stop their callers.
#include "platform/closing_guards.h"
#include "platform/instance_name.h"
#include "platform/qt_file_dialog_service.h"
#include "platform/qt_instance_lock.h"
#include "platform/qt_message_boxes.h"
#include "platform/qt_process_end.h"
#include "platform/qt_termination_signal.h"
#include "platform/qt_url_opener.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using trindle::platform::ProgramClosing;
using trindle::platform::QtInstanceLock;
using trindle::platform::QtProcessEnd;

class TestProcessServices : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void displayOf_data();
    void displayOf();
    void instanceNameIsTheUsersAndTheDisplays();
    void secondLockOfOneRunIsRefused();
    void lockGoesByProcessNotByAnswer();
    void programStartedByTheHolderKeepsNoLock();
    void nameTakenByNoInstanceOfOursIsPassedBy_data();
    void nameTakenByNoInstanceOfOursIsPassedBy();
    void holderThatCannotBeAskedHolds();
    void startBetweenBindAndListenHolds();
    void closeSignalArrivesFromTheEventLoop_data();
    void closeSignalArrivesFromTheEventLoop();
    void urlOpenerRefusesAMissingLocalPage();
    void endingStopsEveryWait_data();
    void endingStopsEveryWait();
};

namespace {

// A name of this test run's own, so that runs side by side never meet.
QByteArray TestName(const char* what) {
    return "trindle-test/" + QByteArray::number(QCoreApplication::applicationPid()) + '/' + what;
}

// A process of its own that takes a name by `take` (true when it holds it), says so, and then waits
// until it is killed: when the test is done, whatever its outcome, or earlier by the test itself.
class Holder {
public:
    explicit Holder(const std::function<bool()>& take) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            const char taken = take() ? 'y' : 'n';
            [[maybe_unused]] const ssize_t written = ::write(ready[1], &taken, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char taken = 0;
        holds_ = pid_ > 0 && ::read(ready[0], &taken, 1) == 1 && taken == 'y';
        ::close(ready[0]);
    }
    ~Holder() { Kill(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool Holds() const { return holds_; }
    pid_t Pid() const { return pid_; }
    // Kills the holder and waits for it; true when it was still there to be killed.
    bool Kill() {
        if (pid_ <= 0)
            return false;
        ::kill(pid_, SIGKILL);
        const bool reaped = ::waitpid(pid_, nullptr, 0) == pid_;
        pid_ = -1;
        return reaped;
    }

private:
    pid_t pid_ = -1;
    bool holds_ = false;
};

} // namespace

// An end leaves Qt's "quit now" mark set until an application event loop has run; one short run
// clears it, so that the next test's waits wait again.
void TestProcessServices::cleanup() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

void TestProcessServices::displayOf_data() {
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("x");        // DISPLAY
    QTest::addColumn<QByteArray>("wayland");  // WAYLAND_DISPLAY
    QTest::addColumn<QByteArray>("expected"); // under XDG_RUNTIME_DIR=/run/user/1000
    // One local X server, however DISPLAY spells it.
    QTest::newRow("local") << QByteArray("xcb") << QByteArray(":5") << QByteArray() << QByteArray(":5");
    QTest::newRow("with a screen") << QByteArray("xcb") << QByteArray(":5.1") << QByteArray()
                                   << QByteArray(":5");
    QTest::newRow("unix host") << QByteArray("xcb") << QByteArray("unix:5.0") << QByteArray()
                               << QByteArray(":5");
    QTest::newRow("unix protocol") << QByteArray("xcb") << QByteArray("unix/:5") << QByteArray()
                                   << QByteArray(":5");
    // The number as the X library reads it: every spelling of 5 reaches display 5.
    QTest::newRow("leading zero") << QByteArray("xcb") << QByteArray(":05") << QByteArray()
                                  << QByteArray(":5");
    QTest::newRow("plus sign") << QByteArray("xcb") << QByteArray(":+5.0") << QByteArray()
                               << QByteArray(":5");
    QTest::newRow("blank before the number")
        << QByteArray("xcb") << QByteArray("unix: 005") << QByteArray() << QByteArray(":5");
    QTest::newRow("refused screen stays")
        << QByteArray("xcb") << QByteArray(":5.x") << QByteArray() << QByteArray(":5.x");
    QTest::newRow("other number") << QByteArray("xcb") << QByteArray(":50") << QByteArray()
                                  << QByteArray(":50");
    // Over TCP the host is part of the server (localhost:10 is often another machine's, over ssh).
    QTest::newRow("remote") << QByteArray("xcb") << QByteArray("localhost:10.0") << QByteArray()
                            << QByteArray("localhost:10");
    QTest::newRow("tcp protocol") << QByteArray("xcb") << QByteArray("tcp/box:2") << QByteArray()
                                  << QByteArray("box:2");
    QTest::newRow("unparsed stays") << QByteArray("xcb") << QByteArray("odd") << QByteArray()
                                    << QByteArray("odd");
    QTest::newRow("no DISPLAY") << QByteArray("xcb") << QByteArray() << QByteArray() << QByteArray();
    // Wayland's socket as the client finds it.
    QTest::newRow("wayland default") << QByteArray("wayland") << QByteArray(":5") << QByteArray()
                                     << QByteArray("wayland:/run/user/1000/wayland-0");
    QTest::newRow("wayland named") << QByteArray("wayland-egl") << QByteArray() << QByteArray("wayland-1")
                                   << QByteArray("wayland:/run/user/1000/wayland-1");
    QTest::newRow("wayland path") << QByteArray("wayland") << QByteArray() << QByteArray("/tmp/w")
                                  << QByteArray("wayland:/tmp/w");
    // No display to share: the plug-in alone, whatever DISPLAY says.
    QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray(":5") << QByteArray()
                               << QByteArray("offscreen");
}

void TestProcessServices::displayOf() {
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, x);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, expected);
    QCOMPARE(trindle::platform::DisplayOf(platform, x, wayland, "/run/user/1000"), expected);
}

// The user is the one outside a user namespace, and the environment's runtime directory plays no
// part; a display too long for a socket address still gives a name of its own that fits.
void TestProcessServices::instanceNameIsTheUsersAndTheDisplays() {
    using trindle::platform::InstanceName;
    using trindle::platform::UserOutsideNamespace;
    QCOMPARE(UserOutsideNamespace(0, "         0       1000          1\n"), uid_t(1000));
    QCOMPARE(UserOutsideNamespace(5, "0 1000 1\n5 200000 10\n"), uid_t(200000));
    QCOMPARE(UserOutsideNamespace(1000, "         0          0 4294967295\n"), uid_t(1000));
    QCOMPARE(UserOutsideNamespace(7, "0 1000 1\n"), uid_t(7)); // not mapped
    QCOMPARE(UserOutsideNamespace(7, ""), uid_t(7));

    QCOMPARE(InstanceName(1000, ":5"), QByteArray("trindle/1000/:5"));
    const QByteArray longer(200, 'h');
    const QByteArray name = InstanceName(1000, longer + ":1");
    QVERIFY(name.size() <= 107);
    QVERIFY(name.startsWith("trindle/1000/"));
    QVERIFY(name != InstanceName(1000, longer + ":2"));

    qputenv("XDG_RUNTIME_DIR", "/somewhere");
    const QByteArray one = trindle::platform::QtInstanceLock().Name();
    qunsetenv("XDG_RUNTIME_DIR");
    QCOMPARE(trindle::platform::QtInstanceLock().Name(), one);
    QVERIFY(one.startsWith("trindle/"));
    QVERIFY(one.endsWith("/offscreen"));
}

void TestProcessServices::secondLockOfOneRunIsRefused() {
    QtInstanceLock first(TestName("one"));
    QtInstanceLock second(TestName("one"));
    QtInstanceLock otherDisplay(TestName("two"));
    QVERIFY(!first.AnotherInstanceRunning());
    QVERIFY(second.AnotherInstanceRunning());
    QVERIFY(!first.AnotherInstanceRunning()); // asking again keeps the lock it holds
    QVERIFY(!otherDisplay.AnotherInstanceRunning());
    {
        QtInstanceLock third(TestName("three"));
        QVERIFY(!third.AnotherInstanceRunning());
    }
    QVERIFY(!QtInstanceLock(TestName("three")).AnotherInstanceRunning()); // given back on destruction
}

// A holder in another process: it blocks while it lives, stopped too (the lock goes by whether the
// process exists, never by whether it answers), and its lock is free once it has been killed.
void TestProcessServices::lockGoesByProcessNotByAnswer() {
    const QByteArray name = TestName("held");
    std::unique_ptr<QtInstanceLock> held; // the child's lock, kept until it is killed
    Holder holder([&] {
        held = std::make_unique<QtInstanceLock>(name);
        return !held->AnotherInstanceRunning();
    });
    QVERIFY(holder.Holds());
    QVERIFY(QtInstanceLock(name).AnotherInstanceRunning());
    ::kill(holder.Pid(), SIGSTOP);
    QVERIFY(QtInstanceLock(name).AnotherInstanceRunning());
    QVERIFY(holder.Kill());
    QVERIFY(!QtInstanceLock(name).AnotherInstanceRunning());
}

// A program started from the holder (a browser for the home page) lives on after it; the lock must
// not live on with it.
void TestProcessServices::programStartedByTheHolderKeepsNoLock() {
    auto lock = std::make_unique<QtInstanceLock>(TestName("browser"));
    QVERIFY(!lock->AnotherInstanceRunning());
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(child.waitForStarted());
    lock.reset();
    const bool free = !QtInstanceLock(TestName("browser")).AnotherInstanceRunning();
    child.kill();
    child.waitForFinished();
    QVERIFY(free);
}

void TestProcessServices::nameTakenByNoInstanceOfOursIsPassedBy_data() {
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<bool>("listens");
    QTest::newRow("another user's program holds it") << true << true;
    QTest::newRow("another user binds it and does not listen") << true << false;
    QTest::newRow("a program of this user binds it and does not listen") << false << false;
}

// Abstract names carry no permissions: anyone may bind the name first. Only a holder that answers as
// this user is an instance of ours; any other leaves the check off instead of refusing every start.
void TestProcessServices::nameTakenByNoInstanceOfOursIsPassedBy() {
    QFETCH(bool, otherUser);
    QFETCH(bool, listens);
    constexpr uid_t kOtherUser = 60002;
    if (otherUser && ::geteuid() != 0)
        QSKIP("another user's holder needs root to start it");
    const QByteArray name = TestName("squatted");
    const Holder holder([&] {
        if (otherUser && (::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
                          ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)) {
            return false;
        }
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const auto size =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
        return fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 &&
               (!listens || ::listen(fd, 4) == 0);
    });
    QVERIFY(holder.Holds());
    QtInstanceLock lock(name);
    QVERIFY(!lock.AnotherInstanceRunning());
}

namespace {

// A socket of this process bound to `name`, closed at the end of the test.
struct BoundName {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address = {};
    socklen_t size = 0;
    explicit BoundName(const QByteArray& name) {
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
        size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
    }
    ~BoundName() { ::close(fd); }
    BoundName(const BoundName&) = delete;
    BoundName& operator=(const BoundName&) = delete;
    bool Bind() const {
        return fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0;
    }
};

} // namespace

// A stopped holder takes no checks, and once its queue is full a start cannot ask it: the name is
// taken all the same. Here the holder is a socket that listens and never accepts.
void TestProcessServices::holderThatCannotBeAskedHolds() {
    const QByteArray name = TestName("full");
    BoundName holder(name);
    QVERIFY(holder.Bind());
    QVERIFY(::listen(holder.fd, 0) == 0);
    std::vector<int> waiting; // connections the holder never takes, until the queue refuses more
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const bool queued =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&holder.address), holder.size) == 0;
        const int error = errno;
        waiting.push_back(fd);
        if (!queued) {
            QCOMPARE(error, EAGAIN);
            break;
        }
    }
    const bool running = QtInstanceLock(name).AnotherInstanceRunning();
    for (const int fd : waiting)
        ::close(fd);
    QVERIFY(running);
}

// Another start that has bound the name and not yet listened on it is the holder: a start that asks
// it in between is refused, not let run beside it.
void TestProcessServices::startBetweenBindAndListenHolds() {
    const QByteArray name = TestName("binding");
    BoundName other(name);
    QVERIFY(other.Bind());
    int pauses = 0;
    QtInstanceLock lock(name, [&] {
        ++pauses;
        ::listen(other.fd, 4); // the other start goes on to listen while this one waits
    });
    QVERIFY(lock.AnotherInstanceRunning());
    QCOMPARE(pauses, 1);
}

void TestProcessServices::closeSignalArrivesFromTheEventLoop_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("ignoredAtStart"); // as nohup leaves SIGHUP, a shell a background job's SIGINT
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGHUP ignored at start") << int(SIGHUP) << true;
    QTest::newRow("SIGINT ignored at start") << int(SIGINT) << true;
}

void TestProcessServices::closeSignalArrivesFromTheEventLoop() {
    QFETCH(int, signal);
    QFETCH(bool, ignoredAtStart);
    // Whatever this test was started with; put back at the end, as the service's end must do.
    struct sigaction start = {};
    start.sa_handler = ignoredAtStart ? SIG_IGN : SIG_DFL;
    QVERIFY(::sigaction(signal, &start, nullptr) == 0);
    {
        trindle::platform::QtTerminationSignal termination;
        QSignalSpy received(&termination, &trindle::platform::TerminationSignal::received);
        QVERIFY(::raise(signal) == 0);
        QCOMPARE(received.count(), 0); // not from inside the signal handler
        if (ignoredAtStart) {
            QTest::qWait(300);
            QCOMPARE(received.count(), 0);
        } else {
            QVERIFY(received.wait(2000));
            QCOMPARE(received.count(), 1);
        }
    }
    struct sigaction after = {};
    QVERIFY(::sigaction(signal, nullptr, &after) == 0);
    QVERIFY(after.sa_handler == start.sa_handler);
    start.sa_handler = SIG_DFL;
    ::sigaction(signal, &start, nullptr);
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
