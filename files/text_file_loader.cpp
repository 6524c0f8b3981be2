#include "files/text_file_loader.h"

#include "encoding/system_code_page.h"
#include "engine/new_string.h"
#include "engine/parallel_pieces.h"
#include "files/file_error.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace trindle::files {

namespace {

// A file descriptor closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int Get() const { return fd_; }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Bytes [from, to) of the file, exactly: a file cut short meanwhile fails rather than loading in part.
bool ReadRange(int fd, char* buffer, qsizetype from, qsizetype to) {
    qsizetype done = from;
    while (done < to) {
        const ssize_t got = ::pread(fd, buffer + done, size_t(to - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// A large file is read in pieces on several cores: most of the time of reading it is the first
// touch of the fresh buffer's pages, which the cores share, and the buffer asks for huge pages first.
bool ReadInPieces(int fd, QByteArray& bytes) {
    const qsizetype size = bytes.size();
    char* const data = bytes.data(); // taken once: data() may detach, which no thread should do
    trindle::engine::detail::AdviseHugePages(data, std::size_t(size));
    const int pieces = trindle::engine::PiecesFor(size);
    std::vector<char> read(std::size_t(pieces), 0);
    trindle::engine::ForEachPiece(pieces, [&](int piece) {
        read[std::size_t(piece)] =
            ReadRange(fd, data, size * piece / pieces, size * (piece + 1) / pieces) ? 1 : 0;
    });
    return std::find(read.begin(), read.end(), 0) == read.end();
}

} // namespace

TextFileLoader::TextFileLoader(const platform::CodePageConverter& codePage, ProcessEvents processEvents,
                               qsizetype maxUnits)
    : codePage_(codePage), processEvents_(std::move(processEvents)), maxUnits_(maxUnits) {}

std::optional<QString> TextFileLoader::Load(const QString& path) const {
    std::optional<QByteArray> bytes = ReadBytes(path);
    if (!bytes)
        return std::nullopt;
    return Decode(*bytes);
}

// Well-formed UTF-8 decodes alike in every UTF-8 decoder, so its bytes stand for the text; any other
// file takes the decoder's own reading of its invalid bytes.
std::optional<TextFileLoader::Loaded> TextFileLoader::LoadForPane(const QString& path) const {
    std::optional<QByteArray> bytes = ReadBytes(path);
    if (!bytes)
        return std::nullopt;
    Loaded loaded;
    if (platform::IsUtf8(codePage_.Name())) {
        loaded.utf8 = platform::ValidUtf8::Check(*bytes);
        if (loaded.utf8) {
            if (loaded.utf8->Units() > maxUnits_)
                throw FileError("cannot convert the file");
            return loaded;
        }
    }
    loaded.text = Decode(*bytes);
    return loaded;
}

std::optional<QByteArray> TextFileLoader::ReadBytes(const QString& path) const {
    const QByteArray name = QFile::encodeName(path);

    // Measure first: a file of 0 bytes loads nothing and is no failure, even when it is unreadable.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        throw FileError("cannot measure the file");
    if (!S_ISREG(info.st_mode))
        throw FileError("not an ordinary file");
    if (info.st_size == 0)
        return std::nullopt;

    // The path may have been replaced since it was measured: O_NONBLOCK keeps a FIFO put there from
    // blocking the open, and the opened descriptor is checked again.
    Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0)
        throw FileError("cannot open the file");
    if (::fstat(file.Get(), &info) != 0)
        throw FileError("cannot measure the file");
    if (!S_ISREG(info.st_mode))
        throw FileError("not an ordinary file");
    const qsizetype size = qsizetype(info.st_size);
    if (size == 0)
        return std::nullopt;

    QByteArray bytes(size, Qt::Uninitialized);
    if (processEvents_)
        processEvents_();

    if (!ReadInPieces(file.Get(), bytes))
        throw FileError("cannot read the file");
    file.Close();
    if (processEvents_)
        processEvents_();
    return bytes;
}

QString TextFileLoader::Decode(const QByteArray& bytes) const {
    try {
        QString text = codePage_.ToText(bytes, maxUnits_);
        return text;
    } catch (const platform::CodePageError&) {
        throw FileError("cannot convert the file");
    }
}

} // namespace trindle::files
