// How many cores this process may really run on: the processors of its affinity mask (taskset,
// a container's cpuset), fewer where a CPU quota of its cgroup allows less time than that. The
// standard library's count is the machine's, whatever the process is allowed.
#pragma once

#include <string_view>

namespace trindle::engine {

// At least 1.
int UsableCores();

namespace detail {

// The cores' worth of time a cgroup's `cpu.max` allows ("200000 100000": 2; "150000 100000": 2,
// a part of a core counting whole), or 0 for "max" (no quota) and for contents it cannot read.
int CoresOfQuota(std::string_view cpuMax);

} // namespace detail
} // namespace trindle::engine
