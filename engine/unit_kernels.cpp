// Chooses the kernels once, at first use, from what the processor offers.
#include "engine/unit_kernels.h"

#include <atomic>

namespace trindle::engine::detail {
namespace {

std::atomic<bool> forceScalar{false};

} // namespace

bool Avx2Available() { return Avx2Kernels() != nullptr; }

const UnitKernels& Kernels() {
    static const UnitKernels* const best = Avx2Kernels();
    if (best && !forceScalar.load(std::memory_order_relaxed))
        return *best;
    return ScalarKernels();
}

void UseScalarKernels(bool scalar) { forceScalar.store(scalar, std::memory_order_relaxed); }

} // namespace trindle::engine::detail
