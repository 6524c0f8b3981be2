#include "pane/page_release.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace trindle::platform {

char* ReleasePages(char* from, char* to) noexcept {
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
    if (last <= first)
        return from;
    // Only a saving: where the system refuses, the pages stay until the buffer is freed.
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    return from + (last - reinterpret_cast<std::uintptr_t>(from));
}

} // namespace trindle::platform
