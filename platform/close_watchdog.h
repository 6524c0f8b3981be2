// The last resort of a close signal that the user-interface thread never hears. The signal handler
// only writes a byte for the event loop; when the user-interface thread waits on something that does
// not return (a read of a device that never answers, a stat on a network mount that hangs), the event
// loop never runs and the request would go unheard until a SIGKILL, which stores nothing. The
// watchdog is a thread of its own, woken from the signal handler: it waits a while for the
// user-interface thread to hear the request, and when it does not, it runs the last resort (what the
// program must store before it goes) and ends the process at once. A request that is heard in time
// leaves everything to the program's own closing.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <semaphore.h>
#include <thread>

namespace trindle::platform {

class CloseWatchdog {
public:
    // How long a close request may wait to be heard, and then how long the last resort may take.
    static constexpr std::chrono::milliseconds kPatience{5000};

    // `lastResort` runs on a thread of its own, never on the user-interface thread, and must not
    // touch what that thread owns. `end` ends the process, given the close signal that went unheard;
    // by default _exit with 128 + the signal, as a shell reports a process that the signal ended: no
    // handler, destructor or exit function runs, since the user-interface thread may hold anything.
    // The end comes when the last resort returns, or once it has taken `patience` as well (a write
    // that hangs where the user-interface thread hangs).
    explicit CloseWatchdog(std::function<void()> lastResort, std::chrono::milliseconds patience = kPatience,
                           std::function<void(int signal)> end = {});
    // Stops the thread; a request still waiting is left to the program's own closing.
    ~CloseWatchdog();
    CloseWatchdog(const CloseWatchdog&) = delete;
    CloseWatchdog& operator=(const CloseWatchdog&) = delete;

    // A close request has come, by `signal`. Async-signal-safe: called from the signal handler,
    // before the byte for the event loop is written.
    void Requested(int signal) noexcept;
    // On the user-interface thread: `count` requests have been heard (their bytes were read).
    void Heard(long count);

    // How many times the watchdog woke and saw every request so far heard in time, and how many
    // times it gave up and ran the last resort.
    long HeardInTime() const { return heardInTime_.load(); }
    long GaveUp() const { return gaveUp_.load(); }

private:
    void Run();
    void LastResort(int signal);

    std::function<void()> lastResort_;
    std::chrono::milliseconds patience_;
    std::function<void(int)> end_;

    sem_t wake_{};                   // posted by the signal handler, and by the end of the watchdog
    std::atomic<long> requested_{0}; // requests that came, counted by the signal handler
    std::atomic<int> lastSignal_{0}; // the signal of the last of them
    std::atomic<long> heardInTime_{0};
    std::atomic<long> gaveUp_{0};

    std::mutex mutex_;
    std::condition_variable changed_;
    long heard_ = 0;        // requests heard on the user-interface thread
    bool stopping_ = false; // the watchdog ends
    bool resortDone_ = false;
    std::thread resort_; // the last resort's own thread
    std::thread thread_;
};

} // namespace trindle::platform
