// The entry point of the benchmarks that need widgets: the registered benchmarks run inside a
// QApplication, on the offscreen platform unless QT_QPA_PLATFORM asks for another.
#pragma once

#include <functional>

namespace trindle::bench {

// `registerMore` adds benchmarks that can only be registered at run time; `release`, called once the
// benchmarks have run and before the application object goes, destroys the widgets they kept.
int RunWidgetBenchmarks(int argc, char** argv, const std::function<void()>& registerMore = {},
                        const std::function<void()>& release = {});

} // namespace trindle::bench
