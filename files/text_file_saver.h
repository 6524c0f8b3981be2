// Saves a text whole into a file: converted to the code page, with no line break added, through
// the safe writer (never a half-written file in place of the old one where that can be avoided,
// and the file stays the same file: owner, group, mode, attributes, links).
#pragma once

#include "encoding/code_page_converter.h"
#include "files/safe_file_writer.h"

#include <QString>
#include <QStringView>

namespace trindle::files {

class TextFileSaver {
public:
    explicit TextFileSaver(const platform::CodePageConverter& codePage,
                           SafeFileWriter::Reserve reserve = SafeFileWriter::Reserve::Fallocate);
    TextFileSaver(const TextFileSaver&) = delete;
    TextFileSaver& operator=(const TextFileSaver&) = delete;

    // Opens `path` for replacing (SafeFileWriter::Open). Throws FileError when the path is a
    // directory, FIFO or device, or cannot be created or written.
    void Open(const QString& path);

    // Writes the whole text, converted, and makes it the file's content. Throws FileError on any
    // failure (disk full, lost mount); the old file is then still as it was.
    void WriteAndCommit(QStringView text);

    // Abandons an open save.
    void Cancel();

    SafeFileWriter::Method SaveMethod() const { return writer_.SaveMethod(); }

private:
    const platform::CodePageConverter& codePage_;
    SafeFileWriter writer_;
};

} // namespace trindle::files
