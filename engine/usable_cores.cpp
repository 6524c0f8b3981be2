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
std::string FileText(const std::string& path) {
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

bool ReadNumber(std::string_view& text, std::int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(std::size_t(end - text.data()));
    return true;
}

// A file holding one number and at most a line end.
bool ReadOnlyNumber(std::string_view text, std::int64_t& value) {
    return ReadNumber(text, value) && (text.empty() || text == "\n");
}

// Whole cores for `quota` of every `period`, a part of a core counting whole; 0 without a quota.
// Division first: a quota near the largest number must not overflow on its way.
int CoresOf(std::int64_t quota, std::int64_t period) {
    if (quota <= 0 || period <= 0)
        return 0;
    const std::int64_t cores = quota / period + (quota % period != 0 ? 1 : 0);
    return int(std::min<std::int64_t>(cores, 1 << 20));
}

// The processors of the affinity mask; the machine's count where the mask cannot be read (a
// machine of more than 1024 processors needs a larger set than this one).
int AffinityCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return int(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

// The fields of a line, split at each `separator`.
std::vector<std::string_view> FieldsOf(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t at = line.find(separator);
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        line.remove_prefix(at + 1);
    }
}

template <typename Each> void ForEachLine(std::string_view text, Each each) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        each(text.substr(0, end));
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

bool ListHolds(std::string_view list, std::string_view item) {
    const std::vector<std::string_view> items = FieldsOf(list, ',');
    return std::find(items.begin(), items.end(), item) != items.end();
}

// mountinfo writes a space, tab, line end and backslash in a path as \040, \011, \012 and \134.
std::string Unescaped(std::string_view path) {
    std::string out;
    const auto octal = [&](std::size_t k) { return k < path.size() && path[k] >= '0' && path[k] <= '7'; };
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += char((path[i + 1] - '0') * 64 + (path[i + 2] - '0') * 8 + (path[i + 3] - '0'));
            i += 3;
        } else {
            out += path[i];
        }
    }
    return out;
}

} // namespace

int UsableCores() {
    int cores = AffinityCores();
    const int quota = detail::TightestQuota(
        detail::QuotaFolders(FileText("/proc/self/cgroup"), FileText("/proc/self/mountinfo")));
    if (quota > 0 && (cores <= 0 || quota < cores))
        cores = quota;
    return std::max(cores, 1);
}

int detail::CoresOfQuota(std::string_view cpuMax) {
    std::int64_t quota = 0;
    std::int64_t period = 0;
    if (!ReadNumber(cpuMax, quota) || cpuMax.empty() || cpuMax.front() != ' ')
        return 0;
    cpuMax.remove_prefix(1);
    if (!ReadOnlyNumber(cpuMax, period))
        return 0;
    return CoresOf(quota, period);
}

int detail::CoresOfQuotaV1(std::string_view quotaUs, std::string_view periodUs) {
    std::int64_t quota = 0;
    std::int64_t period = 0;
    if (!ReadOnlyNumber(quotaUs, quota) || !ReadOnlyNumber(periodUs, period))
        return 0;
    return CoresOf(quota, period);
}

std::vector<detail::QuotaFolder> detail::QuotaFolders(std::string_view membership, std::string_view mounts) {
    // The process's group in each hierarchy: version 2's "0::/path", version 1's CPU controller's
    // "N:cpu,cpuacct:/path".
    std::string groupV1, groupV2;
    bool hasV1 = false, hasV2 = false;
    ForEachLine(membership, [&](std::string_view line) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos)
            return;
        const std::string_view id = line.substr(0, first);
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        if (path.empty() || path.front() != '/')
            return;
        if (id == "0" && controllers.empty() && !hasV2) {
            groupV2 = path;
            hasV2 = true;
        } else if (ListHolds(controllers, "cpu") && !hasV1) {
            groupV1 = path;
            hasV1 = true;
        }
    });
    std::vector<QuotaFolder> folders;
    // A mount line: id parent device root mount-point options [optional fields] - type source options.
    ForEachLine(mounts, [&](std::string_view line) {
        const std::size_t dash = line.find(" - ");
        if (dash == std::string_view::npos)
            return;
        const std::vector<std::string_view> before = FieldsOf(line.substr(0, dash), ' ');
        const std::vector<std::string_view> after = FieldsOf(line.substr(dash + 3), ' ');
        if (before.size() < 5 || after.size() < 3)
            return;
        const bool v1 = after[0] == "cgroup" && ListHolds(after[2], "cpu");
        const bool v2 = after[0] == "cgroup2";
        if (!(v1 && hasV1) && !(v2 && hasV2))
            return;
        const std::string root = Unescaped(before[3]);
        const std::string mountPoint = Unescaped(before[4]);
        std::string group = v1 ? groupV1 : groupV2;
        // The mount shows the hierarchy from `root` down; a group outside it is not to be found there.
        if (root != "/") {
            if (group != root && group.compare(0, root.size() + 1, root + '/') != 0)
                return;
            group.erase(0, root.size());
        }
        if (group == "/")
            group.clear();
        for (;;) {
            folders.push_back({mountPoint + group, v1});
            if (group.empty())
                break;
            group.erase(group.rfind('/'));
        }
    });
    return folders;
}

int detail::TightestQuota(const std::vector<QuotaFolder>& folders) {
    int tightest = 0;
    for (const QuotaFolder& folder : folders) {
        const int cores = folder.v1 ? CoresOfQuotaV1(FileText(folder.path + "/cpu.cfs_quota_us"),
                                                     FileText(folder.path + "/cpu.cfs_period_us"))
                                    : CoresOfQuota(FileText(folder.path + "/cpu.max"));
        if (cores > 0)
            tightest = tightest == 0 ? cores : std::min(tightest, cores);
    }
    return tightest;
}

} // namespace trindle::engine
