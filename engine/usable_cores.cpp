#include "engine/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

namespace trindle::engine {
namespace {

// The whole of a small file; empty when it cannot be read.
std::string fileText(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "re")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

bool readNumber(std::string_view& text, std::int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(std::size_t(end - text.data()));
    return true;
}

// The processors of the affinity mask; the machine's count where the mask cannot be read (a
// machine of more than 1024 processors needs a larger set than this one).
int affinityCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return int(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

// The tightest quota on the way from this process's cgroup (cgroup v2, the "0::" line of
// /proc/self/cgroup) up to the root of the hierarchy; 0 when none is set.
int quotaCores() {
    const std::string membership = fileText("/proc/self/cgroup");
    std::string group;
    bool found = false;
    for (std::size_t line = 0; line < membership.size() && !found;) {
        std::size_t end = membership.find('\n', line);
        if (end == std::string::npos)
            end = membership.size();
        if (membership.compare(line, 4, "0::/") == 0) {
            group = membership.substr(line + 3, end - line - 3);
            found = true;
        }
        line = end + 1;
    }
    if (!found)
        return 0;
    int tightest = 0;
    for (;;) {
        const int cores = detail::CoresOfQuota(fileText("/sys/fs/cgroup" + group + "/cpu.max"));
        if (cores > 0)
            tightest = tightest == 0 ? cores : std::min(tightest, cores);
        if (group.empty() || group == "/")
            break;
        group.erase(group.rfind('/'));
    }
    return tightest;
}

} // namespace

int UsableCores() {
    int cores = affinityCores();
    const int quota = quotaCores();
    if (quota > 0 && (cores <= 0 || quota < cores))
        cores = quota;
    return std::max(cores, 1);
}

int detail::CoresOfQuota(std::string_view cpuMax) {
    std::int64_t quota = 0;
    std::int64_t period = 0;
    if (!readNumber(cpuMax, quota) || cpuMax.empty() || cpuMax.front() != ' ')
        return 0;
    cpuMax.remove_prefix(1);
    if (!readNumber(cpuMax, period) || quota <= 0 || period <= 0)
        return 0;
    if (!cpuMax.empty() && cpuMax != "\n")
        return 0;
    const std::int64_t cores = (quota + period - 1) / period;
    return int(std::min<std::int64_t>(cores, 1 << 20));
}

} // namespace trindle::engine
