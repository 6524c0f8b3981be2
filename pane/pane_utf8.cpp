/*
 * Makes the pane's text one run of bytes without its display breaks, copying only when there are
 * some.
 */
#include "pane/pane_utf8.h"

#include "pane/display_breaks.h"

namespace trindle::platform {

PaneUtf8::Whole PaneUtf8::Joined() const {
    if (breaks_.empty())
        return {nullptr, {bytes_, static_cast<std::size_t>(size_)}};
    const std::size_t size = static_cast<std::size_t>(size_) - breaks_.size();
    auto joined = std::make_unique_for_overwrite<char[]>(size);
    DisplayBreaks::CopyWithout(bytes_, 0, size_, breaks_, joined.get());
    // Taken before the move empties `joined`; the block itself stays put.
    const char* bytes = joined.get();
    return {std::move(joined), {bytes, size}};
}

} // namespace trindle::platform
