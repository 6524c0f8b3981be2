#include "engine/new_string.h"

#include "engine/parallel_pieces.h"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace trindle::engine::detail {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) * 1024 * 1024;

// Below this a result is in memory the allocator already has, or costs too little to matter.
constexpr qsizetype kHugeUnits = 4 * 1024 * 1024;
constexpr std::size_t kHugeBytes = std::size_t(kHugeUnits) * sizeof(QChar);

// The whole huge pages inside `bytes` bytes at `data`.
void AdviseRange(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first,
                MADV_HUGEPAGE); // only advice: failure is harmless
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace

void AdviseHugePages(void* data, std::size_t bytes) {
    if (bytes >= kHugeBytes)
        AdviseRange(data, bytes);
}

void AdviseHugePages(QString& s, qsizetype from) {
    const qsizetype capacity = s.capacity();
    if (capacity < kHugeUnits || from >= capacity)
        return;
    // data() of a string of our own does not copy; the capacity beyond size() is ours as well.
    AdviseRange(s.data() + from, std::size_t(capacity - from) * sizeof(QChar));
}

QString NewString(qsizetype size) {
    QString s(size, Qt::Uninitialized);
    AdviseHugePages(s);
    return s;
}

QString CopyOf(QStringView text) {
    if (text.size() < kHugeUnits)
        return text.toString();
    QString s = NewString(text.size());
    // Most of a copy into fresh memory is the kernel clearing its pages, which several cores share.
    const qsizetype n = text.size();
    const int pieces = PiecesFor(n);
    char16_t* const d = reinterpret_cast<char16_t*>(s.data()); // taken once, before the threads
    ForEachPiece(pieces, [&](int piece) {
        const qsizetype from = n * piece / pieces;
        const qsizetype to = n * (piece + 1) / pieces;
        std::memcpy(d + from, text.utf16() + from, std::size_t(to - from) * sizeof(char16_t));
    });
    return s;
}

} // namespace trindle::engine::detail
