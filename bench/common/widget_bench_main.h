// The entry point of the benchmarks that need widgets: the registered benchmarks run inside a
// QApplication, on the offscreen platform unless QT_QPA_PLATFORM asks for another.
#pragma once

#include <functional>

namespace trindle::bench {

// `registerMore` adds benchmarks that can only be registered at run time.
int RunWidgetBenchmarks(int argc, char** argv, const std::function<void()>& registerMore = {});

} // namespace trindle::bench
