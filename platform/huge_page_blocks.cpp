#include "platform/huge_page_blocks.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace trindle::platform {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
// The large blocks alive at once: a text, its undo copy, a result, a file being read. A block past
// these comes from malloc, as it would without the replacement.
constexpr int kSlots = 64;

// A large block and the length of its mapping. Its length is kept here rather than in the block, so
// that a block nobody writes (the store's check for room) never has a page touched.
struct LargeBlock {
    std::atomic<void*> data{nullptr};
    std::atomic<std::size_t> length{0};
};

LargeBlock largeBlocks[kSlots];
std::atomic<int> liveLargeBlocks{0};

std::uintptr_t RoundUp(std::uintptr_t n, std::uintptr_t to) { return (n + to - 1) / to * to; }

[[maybe_unused]] void* FromMalloc(std::size_t size) {
    // What the library's operator new does: malloc, the new-handler between tries, then bad_alloc.
    for (;;) {
        if (void* p = std::malloc(size == 0 ? 1 : size))
            return p;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

// A mapping of its own for `size` bytes, starting on a huge page, with huge pages asked for before
// its first touch; nullptr when the address space has no room or every slot is taken (the caller
// then goes to malloc, which fails or succeeds as it always would).
[[maybe_unused]] void* Mapped(std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (size > SIZE_MAX - kHugePage - page)
        return nullptr;
    const std::uintptr_t used = RoundUp(size, page);
    // A huge page more than needed, so that a huge-page boundary lies inside; the slack on either
    // side of it goes back at once.
    const std::uintptr_t asked = used + kHugePage;
    void* const at = mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t start = RoundUp(begin, kHugePage);
    if (start > begin)
        munmap(at, start - begin);
    if (begin + asked > start + used)
        munmap(reinterpret_cast<void*>(start + used), begin + asked - (start + used));
    void* const data = reinterpret_cast<void*>(start);
    madvise(data, used, MADV_HUGEPAGE); // only advice: failure is harmless
    for (LargeBlock& slot : largeBlocks) {
        void* empty = nullptr;
        if (slot.data.compare_exchange_strong(empty, data, std::memory_order_acq_rel)) {
            // Nobody else can ask about this block before it is returned.
            slot.length.store(used, std::memory_order_relaxed);
            liveLargeBlocks.fetch_add(1, std::memory_order_acq_rel);
            return data;
        }
    }
    munmap(data, used);
    return nullptr;
}

LargeBlock* SlotOf(const void* p) noexcept {
    // Every large block starts on a huge page, which lets delete pass over nearly every other
    // pointer without looking further.
    if (p == nullptr || liveLargeBlocks.load(std::memory_order_acquire) == 0 ||
        (reinterpret_cast<std::uintptr_t>(p) & (kHugePage - 1)) != 0) {
        return nullptr;
    }
    for (LargeBlock& slot : largeBlocks) {
        if (slot.data.load(std::memory_order_acquire) == p)
            return &slot;
    }
    return nullptr;
}

[[maybe_unused]] void Release(void* p) noexcept {
    if (LargeBlock* const slot = SlotOf(p)) {
        // A block is deleted once, so its slot is cleared by this call alone.
        const std::size_t length = slot->length.load(std::memory_order_relaxed);
        slot->data.store(nullptr, std::memory_order_release);
        liveLargeBlocks.fetch_sub(1, std::memory_order_acq_rel);
        munmap(p, length);
        return;
    }
    std::free(p);
}

} // namespace

bool IsHugePageBlock(const void* p) noexcept { return SlotOf(p) != nullptr; }

} // namespace trindle::platform

#if TRINDLE_HUGE_PAGE_NEW

namespace {

void* Allocate(std::size_t size) {
    if (size >= trindle::platform::kHugePageBlockFrom) {
        if (void* p = trindle::platform::Mapped(size))
            return p;
    }
    return trindle::platform::FromMalloc(size);
}

void* AllocateOrNull(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { trindle::platform::Release(p); }
void operator delete[](void* p) noexcept { trindle::platform::Release(p); }
void operator delete(void* p, std::size_t) noexcept { trindle::platform::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { trindle::platform::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { trindle::platform::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { trindle::platform::Release(p); }

#endif
