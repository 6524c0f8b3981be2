// New strings for the engine's results. A result of many megabytes is fresh memory, and every page
// of it faults on first touch: at 4 KB a page that costs more than writing the text itself. So a
// large result asks the kernel for huge pages (2 MB) before anything is written to it; where the
// kernel has none to give, or does not offer them, the string is an ordinary one.
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>

namespace trindle::engine::detail {

// A string of `size` units, not initialised.
QString NewString(qsizetype size);

// A new string holding `text`.
QString CopyOf(QStringView text);

// Asks for huge pages on the part of `s`'s buffer, from unit `from` on, that covers whole huge
// pages; call it before those units are first written.
void AdviseHugePages(QString& s, qsizetype from = 0);

// The same for any buffer of `bytes` bytes at `data` not yet written (the pane's UTF-8, say); a
// buffer under a few megabytes is left as it is.
void AdviseHugePages(void* data, std::size_t bytes);

} // namespace trindle::engine::detail
