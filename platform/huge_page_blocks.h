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

namespace trindle::platform {

inline constexpr std::size_t kHugePageBlockFrom = std::size_t(16) << 20;

// Whether `p` is a block that operator new mapped on its own. Always false under the address
// sanitizer, whose own operator new stays in place there.
bool IsHugePageBlock(const void* p) noexcept;

} // namespace trindle::platform
