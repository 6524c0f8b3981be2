/*
 * Passes a counter and its file path between threads through one atomic, whose negative value
 * means nothing to write.
 */
#include "app/counter_copy.h"

#include "app/mdlMain.h"
#include "files/file_error.h"

namespace trindle::app {

void CounterCopy::Update(const std::string& dataFile, quint8 counter) {
    if (dataFile.empty()) {
        Clear();
        return;
    }
    if (dataFile_.empty())
        dataFile_ = dataFile; // before any counter is published: the other thread reads it after
    counter_.store(counter, std::memory_order_release);
}

// Leaves dataFile_ alone, since a Write already past its check may still be reading it.
void CounterCopy::Clear() { counter_.store(-1, std::memory_order_release); }

bool CounterCopy::Write() const {
    // Pairs with the release stores: whoever reads 0 or more here also sees the path set before
    // it.
    const int counter = counter_.load(std::memory_order_acquire);
    if (counter < 0)
        return false;
    try {
        WriteCounterFile(dataFile_, quint8(counter));
        return true;
    } catch (const files::FileError&) {
        return false;
    }
}

} // namespace trindle::app
