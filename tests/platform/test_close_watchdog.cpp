// The watchdog of the close signals: a request heard on the user-interface thread leaves it idle, a
// request that goes unheard runs the last resort and then the end, and a last resort that hangs
// does not keep the end from coming.
#include "platform/close_watchdog.h"
#include "platform/qt_termination_signal.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>

using namespace std::chrono_literals;
using trindle::platform::CloseWatchdog;

class TestCloseWatchdog : public QObject {
    Q_OBJECT
private slots:
    void heardSignalsLeaveTheWatchdogIdle();
    void unheardRequestRunsTheLastResortThenTheEnd();
    void hangingLastResortStillEnds();
};

namespace {

// Long enough that no loaded machine takes it to read a byte: a request heard at all is heard in time.
constexpr auto kLongPatience = 120s;
// Generous waits for what must come.
constexpr int kWaitMs = 30000;

} // namespace

// Through the real signal handler and event loop: each signal, one at a time and two at once, is
// heard, and the watchdog neither runs its last resort nor ends anything, however long it then waits.
void TestCloseWatchdog::heardSignalsLeaveTheWatchdogIdle() {
    // Live signals, whatever the test run was started with (a background job ignores SIGINT).
    for (const int signal : trindle::platform::QtTerminationSignal::kCloseSignals)
        std::signal(signal, SIG_DFL);
    std::atomic<int> resorts{0};
    std::atomic<int> ends{0};
    CloseWatchdog watchdog([&] { ++resorts; }, kLongPatience, [&](int) { ++ends; });
    {
        trindle::platform::QtTerminationSignal termination(watchdog);
        QSignalSpy received(&termination, &trindle::platform::TerminationSignal::received);
        QVERIFY(::raise(SIGTERM) == 0);
        QVERIFY(received.wait(kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(watchdog.HeardInTime(), 1, kWaitMs);
        // A second request after the first was heard (the closing's box waits) is heard as well.
        QVERIFY(::raise(SIGHUP) == 0);
        QVERIFY(::raise(SIGINT) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(received.count() >= 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(watchdog.HeardInTime(), 3, kWaitMs);
    }
    QCOMPARE(watchdog.GaveUp(), 0);
    QCOMPARE(resorts.load(), 0);
    QCOMPARE(ends.load(), 0);
}

// No byte is ever read: after its patience the watchdog runs the last resort, then ends with the
// signal that went unheard.
void TestCloseWatchdog::unheardRequestRunsTheLastResortThenTheEnd() {
    std::atomic<int> resorts{0};
    std::atomic<int> resortsBeforeEnd{-1};
    std::atomic<int> endSignal{0};
    CloseWatchdog watchdog([&] { ++resorts; }, 50ms,
                           [&](int signal) {
                               resortsBeforeEnd = resorts.load();
                               endSignal = signal;
                           });
    watchdog.Requested(SIGHUP);
    QTRY_COMPARE_WITH_TIMEOUT(endSignal.load(), int(SIGHUP), kWaitMs);
    QCOMPARE(resortsBeforeEnd.load(), 1);
    QCOMPARE(watchdog.GaveUp(), 1);
    QCOMPARE(watchdog.HeardInTime(), 0);
}

// The last resort waits where the user-interface thread waits (the data file's folder hangs): the
// end comes once it has had its patience, without it.
void TestCloseWatchdog::hangingLastResortStillEnds() {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> resortReturned{false};
    std::atomic<int> endSignal{0};
    std::atomic<bool> returnedBeforeEnd{true};
    CloseWatchdog watchdog(
        [&] {
            released.wait();
            resortReturned = true;
        },
        50ms,
        [&](int signal) {
            returnedBeforeEnd = resortReturned.load();
            endSignal = signal;
        });
    watchdog.Requested(SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(endSignal.load(), int(SIGTERM), kWaitMs);
    QVERIFY(!returnedBeforeEnd.load());
    release.set_value(); // lets the watchdog's end join its last resort
}

QTEST_GUILESS_MAIN(TestCloseWatchdog)
#include "test_close_watchdog.moc"
