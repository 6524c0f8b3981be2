// How many cores this process may really run on: the processors of its affinity mask (taskset,
// a container's cpuset), fewer where a CPU quota of its cgroup allows less time than that. The
// standard library's count is the machine's, whatever the process is allowed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trindle::engine {

// At least 1.
int UsableCores();

namespace detail {

// The cores' worth of time a cgroup's `cpu.max` allows ("200000 100000": 2; "150000 100000": 2,
// a part of a core counting whole), or 0 for "max" (no quota) and for contents it cannot read.
int CoresOfQuota(std::string_view cpuMax);

// The same for the two files of the version 1 CPU controller, `cpu.cfs_quota_us` ("-1": no quota)
// and `cpu.cfs_period_us`.
int CoresOfQuotaV1(std::string_view quotaUs, std::string_view periodUs);

// A folder of a cgroup hierarchy whose quota holds the process: of version 1's CPU controller
// (cpu.cfs_quota_us) or of version 2 (cpu.max).
struct QuotaFolder {
    std::string path;
    bool v1 = false;
    bool operator==(const QuotaFolder&) const = default;
};

// The folders whose quotas hold this process, from `membership` (/proc/self/cgroup) and `mounts`
// (/proc/self/mountinfo): in each hierarchy that has them mounted, the process's own group first,
// then every group above it up to the mount's root.
std::vector<QuotaFolder> QuotaFolders(std::string_view membership, std::string_view mounts);

// The tightest quota of these folders in cores; 0 when none is set.
int TightestQuota(const std::vector<QuotaFolder>& folders);

} // namespace detail
} // namespace trindle::engine
