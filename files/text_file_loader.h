// Loads a text file whole: every byte, no line-break or byte order mark handling, decoded from the
// code page in one conversion.
#pragma once

#include "platform/code_page_converter.h"

#include <QString>

#include <functional>
#include <optional>

namespace trindle::files {

class TextFileLoader {
public:
    using ProcessEvents = std::function<void()>;

    // `processEvents` runs twice during a load: once the file is open, and once it is closed again.
    // `maxUnits` is the longest text accepted, in UTF-16 units.
    explicit TextFileLoader(const platform::CodePageConverter& codePage, ProcessEvents processEvents = {},
                            qsizetype maxUnits = platform::CodePageConverter::MaxTextUnits);

    // The file's text; std::nullopt for a file of 0 bytes. Throws FileError when the path is not an
    // ordinary file (a directory, FIFO or device fails at once and never blocks), when the file
    // cannot be measured, opened or read in full, or when its text would be longer than allowed;
    // std::bad_alloc when it does not fit in memory. A failed load returns nothing at all.
    std::optional<QString> Load(const QString& path) const;

private:
    const platform::CodePageConverter& codePage_;
    ProcessEvents processEvents_;
    qsizetype maxUnits_;
};

} // namespace trindle::files
