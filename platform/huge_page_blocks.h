// Blocks of many megabytes from the C++ allocator in huge pages.
//
// Linked into a program (huge_page_blocks.cpp), it replaces the global operator new and delete:
// a block of at least `kHugePageBlockFrom` bytes is mapped on its own, with huge pages asked for
// before anything touches it; every other block comes from malloc as before. The block that matters
// is Scintilla's text buffer, which it zero-fills the moment it takes it: in 4 KB pages each page
// faults once on that fill, and on a virtual machine the faults of 157 MB cost six times the fill
// itself. Qt's strings use malloc and are advised where they are made (engine/new_string.h).
#pragma once

#include <cstddef>

// The address sanitizer checks every block through an operator new of its own, which stays.
#if defined(__SANITIZE_ADDRESS__)
#define TRINDLE_HUGE_PAGE_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRINDLE_HUGE_PAGE_NEW 0
#endif
#endif
#ifndef TRINDLE_HUGE_PAGE_NEW
#define TRINDLE_HUGE_PAGE_NEW 1
#endif

namespace trindle::platform {

// Whether this build replaces operator new at all.
inline constexpr bool kHugePageNewBuilt = TRINDLE_HUGE_PAGE_NEW != 0;

inline constexpr std::size_t kHugePageBlockFrom = std::size_t(16) << 20;

// Whether `p` is a block that operator new mapped on its own; always false where it is not built.
bool IsHugePageBlock(const void* p) noexcept;

} // namespace trindle::platform
