// Resident memory of the benchmark process, for the peak figures of large opens and commands.
#pragma once

#include <QtGlobal>

#include <fstream>
#include <string>

namespace trindle::bench {

// Resident memory in bytes, current ("VmRSS") or peak ("VmHWM"), from /proc/self/status.
inline qint64 StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size())) * 1024;
    }
    return -1;
}

// Starts a peak measurement: the high-water mark drops to the current resident size, returned.
inline qint64 StartPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusBytes("VmRSS");
}

// The peak above `start` since StartPeak().
inline qint64 PeakSince(qint64 start) { return StatusBytes("VmHWM") - start; }

} // namespace trindle::bench
