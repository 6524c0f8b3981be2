/*
 * Matches close requests counted in a signal handler against those the user-interface thread
 * reports as read. Each post of the semaphore wakes Run, which waits on the condition variable
 * until Heard has brought its count level. If that takes too long, LastResort runs the caller's
 * function on a second thread and then calls `end_`.
 */
#include "platform/close_watchdog.h"

#include <cerrno>
#include <unistd.h>

namespace trindle::platform {

CloseWatchdog::CloseWatchdog(std::function<void()> lastResort, std::chrono::milliseconds patience,
                             std::function<void(int)> end)
    : lastResort_(std::move(lastResort)), patience_(patience), end_(std::move(end)) {
    if (!end_)
        end_ = [](int signal) { ::_exit(128 + signal); };
    ::sem_init(&wake_, 0, 0);
    // Started last, since Run waits on `wake_` at once and may call `end_`.
    thread_ = std::thread([this] { Run(); });
}

CloseWatchdog::~CloseWatchdog() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    ::sem_post(&wake_);
    // Joined before `resort_`, which this thread may still assign, and before the semaphore it
    // waits on is destroyed.
    thread_.join();
    if (resort_.joinable())
        resort_.join();
    ::sem_destroy(&wake_);
}

void CloseWatchdog::Requested(int signal) noexcept {
    lastSignal_.store(signal);
    // Counted before the post, so that the wake it causes finds this request in `requested_`.
    requested_.fetch_add(1);
    ::sem_post(&wake_);
}

void CloseWatchdog::Heard(long count) {
    {
        const std::lock_guard lock(mutex_);
        heard_ += count;
    }
    changed_.notify_all();
}

void CloseWatchdog::Run() {
    for (;;) {
        while (::sem_wait(&wake_) != 0 && errno == EINTR) {
        }
        // Every request counted so far, this wake's own among them, has its byte written or about to
        // be: the user-interface thread has `patience_` to read them all.
        const long requested = requested_.load();
        std::unique_lock lock(mutex_);
        const bool heard =
            changed_.wait_for(lock, patience_, [&] { return stopping_ || heard_ >= requested; });
        if (stopping_)
            return;
        if (heard) {
            heardInTime_.fetch_add(1);
            continue;
        }
        lock.unlock();
        gaveUp_.fetch_add(1);
        LastResort(lastSignal_.load());
    }
}

void CloseWatchdog::LastResort(int signal) {
    if (resort_.joinable())
        resort_.join(); // only where the end returned (a test's)
    std::unique_lock lock(mutex_);
    // Cleared before the thread starts; done later, it could wipe out the true set by a quick last
    // resort.
    resortDone_ = false;
    lock.unlock();
    resort_ = std::thread([this] {
        lastResort_();
        {
            const std::lock_guard done(mutex_);
            resortDone_ = true;
        }
        changed_.notify_all();
    });
    lock.lock();
    changed_.wait_for(lock, patience_, [&] { return resortDone_; });
    lock.unlock();
    end_(signal);
}

} // namespace trindle::platform
