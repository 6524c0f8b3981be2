// Work on a large text shared out among the processor's cores: each piece runs on a thread of its
// own (the first on the caller's), and the call returns once every piece is done. The conversions
// between the panes' UTF-8 and the program's UTF-16 touch every byte of a text of up to hundreds of
// megabytes, and most of their time is memory and page faults, which several cores share well. It
// uses nothing but the standard library and UsableCores, so the engine and the layers above it can
// share it.
#pragma once

#include "engine/usable_cores.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace trindle::engine {

// How many pieces a text of `size` units or bytes is cut into: one per core this process may run on,
// up to eight, none smaller than a few megabytes (a thread costs tens of microseconds to start).
// The cores are asked each time (a system call and a small file read, only for a large text): the
// affinity of a running process can change.
inline int PiecesFor(std::int64_t size) {
    constexpr std::int64_t kSmallest = std::int64_t{4} << 20;
    const std::int64_t bySize = std::min<std::int64_t>(8, size / kSmallest);
    if (bySize <= 1)
        return 1;
    return static_cast<int>(std::min<std::int64_t>(bySize, UsableCores()));
}

// Runs `work(piece)` for every piece in [0, pieces) on threads of their own while the caller goes on
// with other work, until Join() (or the destructor) waits for them. `work` must not throw, and must
// outlive the join. A thread that cannot be started leaves its piece to Join(), on the caller's
// thread.
template <typename Work> class PiecesInBackground {
public:
    PiecesInBackground(int pieces, Work work) : work_(std::move(work)) {
        threads_.reserve(static_cast<std::size_t>(pieces));
        left_.reserve(static_cast<std::size_t>(pieces));
        for (int piece = 0; piece < pieces; ++piece) {
            try {
                threads_.emplace_back([this, piece] { work_(piece); });
            } catch (...) {
                left_.push_back(piece);
            }
        }
    }
    PiecesInBackground(const PiecesInBackground&) = delete;
    PiecesInBackground& operator=(const PiecesInBackground&) = delete;
    ~PiecesInBackground() { Join(); }

    void Join() {
        for (const int piece : left_)
            work_(piece);
        left_.clear();
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

private:
    Work work_;
    std::vector<std::thread> threads_;
    std::vector<int> left_;
};

// Runs `work(piece)` for every piece in [0, pieces), the first on the caller's thread, and returns
// once every piece is done. `work` must not throw. A thread that cannot be started leaves its piece
// to the caller's thread.
template <typename Work> void ForEachPiece(int pieces, const Work& work) {
    const auto others = [&work](int piece) { work(piece + 1); };
    PiecesInBackground<decltype(others)> background(std::max(pieces - 1, 0), others);
    work(0);
    background.Join();
}

} // namespace trindle::engine
