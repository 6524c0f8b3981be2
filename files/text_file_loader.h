// Loads a text file whole: every byte, no line-break or byte order mark handling, decoded from the
// code page in one conversion.
#pragma once

#include "encoding/code_page_converter.h"
#include "encoding/valid_utf8.h"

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

    // What Load() reads, in one of two forms: when the code page is UTF-8 and every byte of the file
    // is well-formed, the bytes themselves (which decode to exactly what Load() gives); otherwise
    // the decoded text. Fails as Load() does.
    struct Loaded {
        std::optional<platform::ValidUtf8> utf8;
        QString text;
    };
    std::optional<Loaded> LoadForPane(const QString& path) const;

private:
    std::optional<QByteArray> ReadBytes(const QString& path) const;
    QString Decode(const QByteArray& bytes) const;

    const platform::CodePageConverter& codePage_;
    ProcessEvents processEvents_;
    qsizetype maxUnits_;
};

} // namespace trindle::files
