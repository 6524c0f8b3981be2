#include "files/text_file_saver.h"

#include "files/file_error.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

namespace trindle::files {

TextFileSaver::TextFileSaver(const platform::CodePageConverter& codePage) : codePage_(codePage) {}

TextFileSaver::~TextFileSaver() { Cancel(); }

void TextFileSaver::Open(const QString& path) {
    Cancel();
    // Only an ordinary file is replaced: a temporary file renamed over a device or FIFO would put
    // a plain file in its place.
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            throw FileError("not an ordinary file");
        keepMode_ = true;
        keptMode_ = unsigned(info.st_mode) & 07777u;
    } else {
        keepMode_ = false;
    }

    auto file = std::make_unique<QSaveFile>(path);
    file->setDirectWriteFallback(true);
    // Unbuffered, so that every write reaches the file at once and a full disk shows in its result
    // (through Qt's buffer, a failed flush could go unreported and commit an empty file).
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError("cannot open the file for writing");
    file_ = std::move(file);
}

void TextFileSaver::WriteAndCommit(QStringView text) {
    if (!file_)
        throw FileError("no file open");
    bool written = true;
    codePage_.FromText(text, [this, &written](QByteArrayView bytes) {
        if (!written)
            return;
        if (file_->write(bytes.data(), bytes.size()) != bytes.size() ||
            file_->error() != QFileDevice::NoError)
            written = false;
    });
    if (!written || file_->error() != QFileDevice::NoError) {
        Cancel();
        throw FileError("cannot write the file");
    }
    // QSaveFile copies the read, write and execute bits; this keeps the others too.
    if (keepMode_)
        ::fchmod(file_->handle(), mode_t(keptMode_));
    const bool committed = file_->commit();
    file_.reset();
    if (!committed)
        throw FileError("cannot complete the file");
}

void TextFileSaver::Cancel() {
    if (file_) {
        file_->cancelWriting();
        file_.reset();
    }
}

} // namespace trindle::files
