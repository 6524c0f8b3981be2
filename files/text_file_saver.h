// Saves a text whole into a file: converted to the code page, with no line break added, and
// without ever leaving a half-written file in place of the old one where that can be avoided.
#pragma once

#include "platform/code_page_converter.h"

#include <QString>
#include <QStringView>

#include <memory>

class QSaveFile;

namespace trindle::files {

class TextFileSaver {
public:
    explicit TextFileSaver(const platform::CodePageConverter& codePage);
    TextFileSaver(const TextFileSaver&) = delete;
    TextFileSaver& operator=(const TextFileSaver&) = delete;
    // A save not committed is abandoned: its temporary file is removed, the old file stays.
    ~TextFileSaver();

    // Opens `path` for replacing. The new content goes to a temporary file beside it, renamed over
    // the old file only once complete; where no temporary file can be made (a folder the user may
    // not write into, holding a file the user may write), the file itself is written. Throws
    // FileError when the path is a directory, FIFO or device, or cannot be created or written.
    void Open(const QString& path);

    // Writes the whole text, converted, and makes it the file's content. The file keeps its
    // permission bits. Throws FileError on any failure (disk full, lost mount); the old file is
    // then still whole, unless it had to be written directly.
    void WriteAndCommit(QStringView text);

    // Abandons an open save.
    void Cancel();

private:
    const platform::CodePageConverter& codePage_;
    std::unique_ptr<QSaveFile> file_;
    bool keepMode_ = false;
    unsigned keptMode_ = 0;
};

} // namespace trindle::files
