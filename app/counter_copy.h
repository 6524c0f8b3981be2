// What the closing sequence would write into the data file, kept where another thread may read it:
// the watchdog of the close signals writes it when the user-interface thread never hears a close
// request (platform/close_watchdog.h). Only the user-interface thread updates it, between its
// handlers; the watchdog never reads AppState.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <string>

namespace trindle::app {

class CounterCopy {
public:
    // On the user-interface thread: the counter the closing would write now, into `dataFile` (the data
    // file's path in bytes, which is the same at every update); nothing while no data file is known.
    void Update(const std::string& dataFile, quint8 counter);
    void Clear();

    // On any thread: writes the counter as the closing would, through the same writer. False when
    // there is nothing to write or the write failed; no message is shown.
    bool Write() const;

private:
    // -1: nothing to write. The path is set before the first counter is published, and not again.
    std::atomic<int> counter_{-1};
    std::string dataFile_;
};

} // namespace trindle::app
