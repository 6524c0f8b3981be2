#include "engine/text_engine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringView text(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    const qint32 n = trindle::engine::CountChars(text);
    if (n < 0 || n > text.size())
        __builtin_trap();
    return 0;
}
