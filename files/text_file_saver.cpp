#include "files/text_file_saver.h"

#include "files/file_error.h"

namespace trindle::files {

TextFileSaver::TextFileSaver(const platform::CodePageConverter& codePage, SafeFileWriter::Reserve reserve)
    : codePage_(codePage), writer_(reserve) {}

void TextFileSaver::Open(const QString& path) { writer_.Open(path); }

void TextFileSaver::WriteAndCommit(QStringView text) {
    try {
        // The text is encoded piece by piece as it is written, so no second copy of it is made; a
        // save in place encodes it twice (once to measure it).
        writer_.WriteAndCommit([this, text](const ByteSink& sink) { codePage_.FromText(text, sink); });
    } catch (const platform::CodePageError& error) {
        throw FileError(error.what());
    }
}

void TextFileSaver::Cancel() { writer_.Cancel(); }

} // namespace trindle::files
