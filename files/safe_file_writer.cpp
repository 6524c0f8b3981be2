#include "files/safe_file_writer.h"

#include "files/file_error.h"
#include "files/path_parts.h"
#include "files/temporary_files.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <linux/fs.h>
#include <map>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace trindle::files {

namespace {

[[noreturn]] void Fail(const char* what, int error = errno) {
    throw FileError(std::string(what) + ": " + std::strerror(error));
}

// The path a chain of symbolic links leads to; the last name need not exist (a dangling link's
// file is created where the link points).
std::string ResolveLinks(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || std::size_t(length) >= link.size())
            return path;
        link.resize(std::size_t(length));
        path = link.front() == '/' ? link : DirectoryOf(path) + "/" + link;
    }
    return path; // a loop: opening it fails with ELOOP
}

// The extended attributes of a file, by name.
using Attributes = std::map<std::string, std::string>;

bool ReadAttributes(const std::function<ssize_t(char*, size_t)>& list,
                    const std::function<ssize_t(const char*, void*, size_t)>& get, Attributes& out) {
    out.clear();
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP; // a filesystem without attributes has none to lose
        std::string names(std::size_t(size), '\0');
        size = list(names.data(), names.size());
        if (size < 0) {
            if (errno == ERANGE)
                continue; // the list grew meanwhile
            return false;
        }
        names.resize(std::size_t(size));
        bool changed = false;
        for (std::size_t at = 0; at < names.size() && !changed;) {
            const std::string name(names.c_str() + at);
            at += name.size() + 1;
            ssize_t valueSize = get(name.c_str(), nullptr, 0);
            if (valueSize < 0)
                return false;
            std::string value(std::size_t(valueSize), '\0');
            valueSize = get(name.c_str(), value.data(), value.size());
            if (valueSize < 0) {
                if (errno != ERANGE)
                    return false;
                changed = true;
                break;
            }
            value.resize(std::size_t(valueSize));
            out.emplace(name, std::move(value));
        }
        if (!changed)
            return true;
        out.clear();
    }
    return false;
}

bool PathAttributes(const std::string& path, Attributes& out) {
    return ReadAttributes([&](char* list, size_t size) { return ::listxattr(path.c_str(), list, size); },
                          [&](const char* name, void* value, size_t size) {
                              return ::getxattr(path.c_str(), name, value, size);
                          },
                          out);
}

bool DescriptorAttributes(int fd, Attributes& out) {
    return ReadAttributes(
        [fd](char* list, size_t size) { return ::flistxattr(fd, list, size); },
        [fd](const char* name, void* value, size_t size) { return ::fgetxattr(fd, name, value, size); }, out);
}

// Writes all of `bytes` at `offset`, through short writes and interruptions.
bool WriteAt(int fd, const char* bytes, qsizetype size, off_t offset) {
    while (size > 0) {
        const ssize_t done = ::pwrite(fd, bytes, std::size_t(size), offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = EIO;
            return false;
        }
        bytes += done;
        size -= done;
        offset += done;
    }
    return true;
}

// Runs the content through `sink` and writes the bytes that fall in [from, to) of it at their own
// offsets. Returns the content's whole size, or -1 with errno set when a write failed.
off_t WriteRange(int fd, const ContentSource& content, off_t from, off_t to) {
    off_t offset = 0;
    bool failed = false;
    int error = 0;
    content([&](QByteArrayView piece) {
        const off_t start = offset;
        offset += off_t(piece.size());
        if (failed)
            return;
        const off_t begin = std::max(start, from);
        const off_t end = std::min(offset, to);
        if (begin < end && !WriteAt(fd, piece.data() + (begin - start), qsizetype(end - begin), begin)) {
            failed = true;
            error = errno;
        }
    });
    if (failed) {
        errno = error;
        return -1;
    }
    return offset;
}

off_t MeasureContent(const ContentSource& content) {
    off_t size = 0;
    content([&size](QByteArrayView piece) { size += off_t(piece.size()); });
    return size;
}

bool SyncFile(int fd) {
    while (::fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        // Some filesystems (pipes aside, which are refused earlier) cannot sync; nothing is lost.
        return errno == EINVAL || errno == EROFS;
    }
    return true;
}

// Syncs the folder that holds `path`, so that a new file given to a name there stays under that
// name through a crash, as far as the folder lets it: a folder this user may not read cannot be
// opened to be synced, and the rename has been made all the same.
void SyncFolderOf(const std::string& path) {
    const int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    SyncFile(fd);
    ::close(fd);
}

// Whether the file open on `fd` still has a name; a file every name of which was removed is kept
// by the system only until it is closed, so whatever is written into it is lost.
bool HasName(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_nlink > 0;
}

// Whether the file open on `fd` lies on a filesystem that writes every overwritten block anew, so
// that rewriting a file takes as much new room as the file holds, which fallocate does not reserve.
bool OverwritesTakeNewRoom(int fd) {
    constexpr decltype(statfs::f_type) kCopyOnWrite[] = {
        0x9123683e, // btrfs
        0xca451a4e, // bcachefs
        0x2fc12fc1, // ZFS
    };
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return false;
    return std::find(std::begin(kCopyOnWrite), std::end(kCopyOnWrite), info.f_type) != std::end(kCopyOnWrite);
}

// Clones `length` bytes from the start of `source` over the start of `target`.
bool CloneRange(int source, off_t length, int target) {
    struct file_clone_range range {};
    range.src_fd = source;
    range.src_offset = 0;
    range.src_length = std::uint64_t(length);
    range.dest_offset = 0;
    return ::ioctl(target, FICLONERANGE, &range) == 0;
}

} // namespace

SafeFileWriter::~SafeFileWriter() { Cancel(); }

void SafeFileWriter::Open(const QString& path) { Open(QFile::encodeName(path).toStdString()); }

void SafeFileWriter::Open(const std::string& path) {
    Cancel();
    target_ = ResolveLinks(path);
    if (target_.empty())
        throw FileError("empty path");

    const bool existing = OpenTarget();
    if (existing && !S_ISREG(old_.st_mode)) {
        CloseAll();
        throw FileError("not an ordinary file");
    }

    // Temporary files of saves that were killed would otherwise pile up in the folder, each as
    // large as the text it was to hold.
    RemoveStaleTemporaries(target_);
    ChooseMethod(existing);
}

// Opening the old file for writing (without emptying it) is the test that it may be written,
// and the way in for a save in place. O_NONBLOCK keeps a FIFO from blocking the open. Another
// save may rename its new file over the name between the open and the measuring: the file then
// opened has no name left, and the name is opened again. Returns whether the target exists; when
// it does, old_ holds its measure.
bool SafeFileWriter::OpenTarget() {
    bool existing = true;
    for (int attempt = 0;; ++attempt) {
        existing = true;
        targetFd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (targetFd_ < 0) {
            const int error = errno;
            if (error == ENOENT) {
                existing = false;
            } else if (error == ETXTBSY) {
                // A running program: it cannot be written in place, but it can be replaced.
                if (::stat(target_.c_str(), &old_) != 0)
                    Fail("cannot measure the file");
            } else {
                Fail("cannot open the file for writing", error);
            }
        } else if (::fstat(targetFd_, &old_) != 0) {
            const int error = errno;
            CloseAll();
            Fail("cannot measure the file", error);
        }
        if (targetFd_ < 0 || old_.st_nlink > 0 || attempt == 100)
            return existing;
        CloseAll();
    }
}

// Picks how the save will reach the file: a new file, a temporary renamed over the old one, or a
// rewrite in place.
void SafeFileWriter::ChooseMethod(bool existing) {
    if (!existing) {
        if (!PrepareTemporary(false))
            Fail("cannot create the file");
        method_ = Method::NewFile;
        return;
    }
    // A file with more than one name can only be rewritten in place: a rename would give this
    // name a new file and leave the old text under the others.
    if (old_.st_nlink == 1 && PrepareTemporary(true)) {
        method_ = Method::RenameOver;
        return;
    }
    if (targetFd_ < 0) {
        CloseAll();
        throw FileError("the file can be neither replaced nor written in place");
    }
    method_ = Method::InPlace;
}

// Makes the temporary file beside the target. For an existing file it must take on the file's
// identity; where it cannot, it is removed again and the save goes in place.
bool SafeFileWriter::PrepareTemporary(bool existing) {
    // A new file gets the mode the umask (or the folder's default ACL) gives a new file; the
    // stand-in for an existing one starts private and takes on the old file's mode.
    if (!CreateTemporary(target_, existing ? 0600 : 0666, temporaries_, temporary_))
        return false;
    // The old file's attributes are read once, from the file itself where it is open: the name may
    // lead elsewhere, or nowhere, by the time the save is complete.
    const bool attributesRead = !existing || (targetFd_ >= 0 ? DescriptorAttributes(targetFd_, attributes_)
                                                             : PathAttributes(target_, attributes_));
    if (existing && (!attributesRead || !MatchIdentity())) {
        DiscardTemporary();
        return false;
    }
    return true;
}

// Gives the temporary file the old file's owner, group, extended attributes and mode, and checks
// that it has them all. Run again after the content is written, since a write clears the
// set-user-ID bit and file capabilities of a file.
bool SafeFileWriter::MatchIdentity() {
    const int fd = temporary_.fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    // Only the superuser can give a file to another owner; a member of a group can give it to
    // that group. Ownership first: a change of owner clears the set-ID bits and capabilities.
    if ((info.st_uid != old_.st_uid || info.st_gid != old_.st_gid) &&
        ::fchown(fd, old_.st_uid, old_.st_gid) != 0) {
        return false;
    }

    // The save's own mark stays on its file until the rename (an old file that carries a mark of
    // its own keeps its value).
    Attributes wanted = attributes_;
    if (temporary_.marked)
        wanted.emplace(kTemporaryMark, kTemporaryMarkValue);
    Attributes present;
    if (!DescriptorAttributes(fd, present))
        return false;
    for (const auto& [name, value] : present) {
        if (!wanted.count(name) && ::fremovexattr(fd, name.c_str()) != 0)
            return false;
    }
    for (const auto& [name, value] : wanted) {
        const auto it = present.find(name);
        if ((it == present.end() || it->second != value) &&
            ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) {
            return false;
        }
    }

    if (::fstat(fd, &info) != 0 || info.st_uid != old_.st_uid || info.st_gid != old_.st_gid)
        return false;
    // The owner and group are the old file's, so its set-user-ID and set-group-ID bits may come
    // along: the file stays what it was. (They never go onto a file of another owner.)
    if (::fchmod(fd, old_.st_mode & 07777) != 0)
        return false;
    Attributes result;
    return ::fstat(fd, &info) == 0 && (info.st_mode & 07777) == (old_.st_mode & 07777) &&
           info.st_uid == old_.st_uid && info.st_gid == old_.st_gid && DescriptorAttributes(fd, result) &&
           result == wanted;
}

void SafeFileWriter::WriteAndCommit(QByteArrayView bytes) {
    WriteAndCommit([bytes](const ByteSink& sink) {
        if (!bytes.isEmpty())
            sink(bytes);
    });
}

void SafeFileWriter::WriteAndCommit(const ContentSource& content) {
    try {
        switch (method_) {
        case Method::None:
            throw FileError("no file open");
        case Method::NewFile:
        case Method::RenameOver:
            CommitByRename(content);
            break;
        case Method::InPlace:
            CommitInPlace(content);
            break;
        }
    } catch (...) {
        Cancel();
        throw;
    }
    Cancel();
}

void SafeFileWriter::CommitByRename(const ContentSource& content) {
    // Every write goes straight to the file, so a full disk shows in its result.
    if (WriteRange(temporary_.fd, content, 0, std::numeric_limits<off_t>::max()) < 0)
        Fail("cannot write the file");
    if (!SyncFile(temporary_.fd))
        Fail("cannot write the file");
    // The identity is checked against the old file as it was opened, never again by its name: a
    // file removed or replaced meanwhile must not cost the finished new one, which then simply
    // takes the name.
    if (method_ == Method::RenameOver && !MatchIdentity()) {
        // The written file could not keep the old one's identity after all.
        DiscardTemporary();
        if (targetFd_ < 0)
            throw FileError("the file can be neither replaced nor written in place");
        method_ = Method::InPlace;
        CommitInPlace(content);
        return;
    }
    if (attributes_.count(kTemporaryMark) == 0)
        UnmarkTemporary(temporary_);
    // A new file without a name takes the free name directly; where the name has been taken
    // meanwhile, or a file is replaced, it gets a temporary name for the rename.
    bool placed = method_ == Method::NewFile && LinkTemporary(temporary_, target_);
    if (!placed) {
        if (!NameTemporary(temporary_, target_))
            Fail("cannot replace the file");
        if (::rename(temporary_.path.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            DiscardTemporary();
            // A sticky folder, or a security module, may refuse replacing a file it lets us write.
            if (method_ == Method::RenameOver && targetFd_ >= 0 && (error == EPERM || error == EACCES)) {
                method_ = Method::InPlace;
                CommitInPlace(content);
                return;
            }
            Fail("cannot replace the file", error);
        }
    }
    temporary_.path.clear();
    // The name leads to the new file from here on, whatever the folder's sync says: a failed sync
    // (an input/output error) only leaves it less sure to survive a crash, and is no failed save.
    SyncFolderOf(target_);
}

// Rewrites the old file itself. Nothing in it changes until the space for the whole new content
// is held: reserved with fallocate, or, where the filesystem has no reservation, by writing the
// part that lies beyond the old end first. On a failure before that point the old file is given
// back its size and stays as it was.
void SafeFileWriter::CommitInPlace(const ContentSource& content) {
    struct stat info {};
    if (::fstat(targetFd_, &info) != 0)
        Fail("cannot measure the file");
    if (info.st_nlink == 0)
        throw FileError("the file was removed during the save");
    const off_t oldSize = info.st_size;
    const off_t newSize = MeasureContent(content);

    const auto giveBack = [&](const char* what, int error) {
        struct stat now {};
        if (::fstat(targetFd_, &now) == 0 && (now.st_size != oldSize || now.st_blocks != info.st_blocks)) {
            // Give back the length and any blocks taken beyond it, and the old modification time
            // (which only the owner may set; for others it stays the time of the failed save).
            if (::ftruncate(targetFd_, oldSize) == 0) {
                const struct timespec times[2] = {info.st_atim, info.st_mtim};
                ::futimens(targetFd_, times);
            }
        }
        Fail(what, error);
    };

    if (!CommitByClone(content, newSize)) {
        if (OverwritesTakeNewRoom(targetFd_))
            throw FileError("no room can be held for a save in place on this filesystem");
        bool reserved = false;
        if (reserve_ == Reserve::Fallocate && newSize > 0) {
            int result;
            do
                result = ::fallocate(targetFd_, FALLOC_FL_KEEP_SIZE, 0, newSize);
            while (result != 0 && errno == EINTR);
            if (result == 0)
                reserved = true;
            else if (errno != EOPNOTSUPP && errno != ENOSYS)
                giveBack("no room for the file", errno);
        }
        if (!reserved && newSize > oldSize) {
            if (WriteRange(targetFd_, content, oldSize, newSize) < 0)
                giveBack("no room for the file", errno);
            if (!SyncFile(targetFd_))
                giveBack("no room for the file", errno);
        }
        // From here on the old content is overwritten: the space is held, so only an input/output
        // error can still fail.
        const off_t written =
            WriteRange(targetFd_, content, 0, reserved ? newSize : std::min(oldSize, newSize));
        if (written < 0)
            Fail("cannot write the file");
        if (written != newSize)
            throw FileError("the content changed while it was written");
    }
    if (::ftruncate(targetFd_, newSize) != 0)
        Fail("cannot complete the file");
    if (!SyncFile(targetFd_))
        Fail("cannot write the file");
    // Removed while it was written: the new text is in no file.
    if (!HasName(targetFd_))
        throw FileError("the file was removed during the save");
}

// Writes the new content into a file of its own beside the target, on the target's filesystem, and
// moves its blocks into the target with one clone: the target stays the same file (names, owner,
// mode, attributes), and a full disk fails while the copy is written, before anything of the target
// is touched. False, with nothing changed, where no file can be made beside the target or the
// filesystem cannot clone into it; the clone is tried with nothing to clone first.
bool SafeFileWriter::CommitByClone(const ContentSource& content, off_t newSize) {
    if (newSize == 0)
        return false;
    TemporaryFile copy;
    if (!CreateTemporary(target_, 0600, temporaries_, copy))
        return false;
    struct Discard {
        TemporaryFile& file;
        ~Discard() { files::DiscardTemporary(file); }
    } discard{copy};
    if (!CloneRange(copy.fd, 0, targetFd_))
        return false;
    const off_t written = WriteRange(copy.fd, content, 0, std::numeric_limits<off_t>::max());
    if (written < 0)
        Fail("no room for the file");
    if (written != newSize)
        throw FileError("the content changed while it was written");
    // Blocks are cloned whole: the copy's last block is filled up with zeros, and the target cut
    // back to the content's length afterwards.
    struct stat info {};
    if (::fstat(copy.fd, &info) != 0)
        Fail("cannot measure the file");
    const off_t block = info.st_blksize > 0 ? off_t(info.st_blksize) : 4096;
    const off_t whole = (newSize + block - 1) / block * block;
    if (whole != newSize && ::ftruncate(copy.fd, whole) != 0)
        Fail("no room for the file");
    if (!CloneRange(copy.fd, whole, targetFd_)) {
        const int error = errno;
        // Refused before anything was changed: the content goes in the other way.
        if (error == EOPNOTSUPP || error == EINVAL || error == EXDEV || error == ENOTTY)
            return false;
        Fail("cannot write the file", error);
    }
    return true;
}

void SafeFileWriter::DiscardTemporary() { files::DiscardTemporary(temporary_); }

void SafeFileWriter::CloseAll() {
    DiscardTemporary();
    if (targetFd_ >= 0)
        ::close(targetFd_);
    targetFd_ = -1;
}

void SafeFileWriter::Cancel() {
    CloseAll();
    method_ = Method::None;
}

void ReplaceFileContent(const QString& path, QByteArrayView bytes) {
    SafeFileWriter writer;
    writer.Open(path);
    writer.WriteAndCommit(bytes);
}

} // namespace trindle::files
