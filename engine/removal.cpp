#include "engine/text_engine.h"

namespace trindle::engine {

qint32 CountChars(QStringView text) {
    qint32 n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
            continue;
        }
        ++n;
    }
    return n;
}

} // namespace trindle::engine
