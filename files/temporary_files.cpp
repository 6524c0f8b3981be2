#include "files/temporary_files.h"

#include "files/path_parts.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace trindle::files {

namespace {

constexpr std::size_t kSuffixDigits = 16;
constexpr std::size_t kStemNameBytes = 200; // at most this much of the file's name goes into the stem
constexpr char kStemEnd[] = ".trindle-";
constexpr char kSuffixEnd[] = ".tmp";
constexpr std::size_t kStemEndLength = sizeof kStemEnd - 1;
constexpr std::size_t kSuffixEndLength = sizeof kSuffixEnd - 1;

std::string NameStem(const std::string& target) {
    return "." + BaseNameOf(target).substr(0, kStemNameBytes) + kStemEnd;
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::string RandomSuffix() {
    char digits[kSuffixDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    return std::string(digits) + kSuffixEnd;
}

// The lock, taken at once or, while another save's clearing away holds it for the moment it looks
// at the file, a little later.
bool LockSoon(int fd) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (LockTemporary(fd))
            return true;
        if (errno != EWOULDBLOCK)
            return false;
        const struct timespec pause = {0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

// Locks a file just made and, once it is locked, marks it: a clearing away takes only marked files
// it can lock, so it never takes a file whose save is still starting. A file that cannot be locked
// stays unmarked, and so is never taken for a stale one (where the filesystem has no extended
// attributes, a killed save's file stays too).
void LockAndMark(TemporaryFile& file) {
    file.marked = LockSoon(file.fd) && ::fsetxattr(file.fd, kTemporaryMark, kTemporaryMarkValue,
                                                   sizeof kTemporaryMarkValue - 1, 0) == 0;
}

// Gives the open file without a name the name `path`: by the descriptor itself where the system
// allows it, otherwise through its /proc entry.
bool LinkDescriptor(int fd, const std::string& path) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace

std::string TemporaryStem(const std::string& target) { return DirectoryOf(target) + "/" + NameStem(target); }

bool IsTemporaryNameFor(const std::string& name, const std::string& target) {
    const std::string stem = NameStem(target);
    return name.size() == stem.size() + kSuffixDigits + kSuffixEndLength &&
           name.compare(0, stem.size(), stem) == 0 && IsTemporaryName(name);
}

bool IsTemporaryName(const std::string& name) {
    // "." + the first 1 to 200 bytes of the file's name + ".trindle-" + the digits + ".tmp"
    const std::size_t tail = kStemEndLength + kSuffixDigits + kSuffixEndLength;
    if (name.size() < 2 + tail || name.size() > 1 + kStemNameBytes + tail || name.front() != '.')
        return false;
    const std::size_t digits = name.size() - kSuffixDigits - kSuffixEndLength;
    if (name.compare(digits - kStemEndLength, kStemEndLength, kStemEnd) != 0 ||
        name.compare(digits + kSuffixDigits, std::string::npos, kSuffixEnd) != 0) {
        return false;
    }
    for (std::size_t i = digits; i < digits + kSuffixDigits; ++i) {
        if (!IsLowerHex(name[i]))
            return false;
    }
    return true;
}

bool LockTemporary(int fd) {
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool CreateTemporary(const std::string& target, mode_t mode, TemporaryKind kind, TemporaryFile& out) {
    out = TemporaryFile{};
    if (kind == TemporaryKind::UnnamedWherePossible) {
        const int fd = ::open(DirectoryOf(target).c_str(), O_TMPFILE | O_RDWR | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0) {
            out.fd = fd;
            LockAndMark(out);
            return true;
        }
        // Filesystems (and kernels) without unnamed files refuse in one of these ways; anything else
        // (no room, no permission) a named file would meet as well.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return false;
    }
    const std::string stem = TemporaryStem(target);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string name = stem + RandomSuffix();
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        out.fd = fd;
        out.path = name;
        LockAndMark(out);
        return true;
    }
    errno = EEXIST;
    return false;
}

bool NameTemporary(TemporaryFile& file, const std::string& target) {
    if (!file.path.empty())
        return true;
    const std::string stem = TemporaryStem(target);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string name = stem + RandomSuffix();
        if (LinkDescriptor(file.fd, name)) {
            file.path = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

bool LinkTemporary(const TemporaryFile& file, const std::string& path) {
    return file.path.empty() && LinkDescriptor(file.fd, path);
}

void UnmarkTemporary(TemporaryFile& file) {
    if (file.marked && ::fremovexattr(file.fd, kTemporaryMark) == 0)
        file.marked = false;
}

void DiscardTemporary(TemporaryFile& file) {
    // Removed while still locked, so that no other save's clearing away meets it half-discarded.
    if (!file.path.empty())
        ::unlink(file.path.c_str());
    if (file.fd >= 0)
        ::close(file.fd);
    file = TemporaryFile{};
}

int RemoveStaleTemporaries(const std::string& target) {
    const std::string directory = DirectoryOf(target);
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    DIR* listing = ::fdopendir(dirFd);
    if (listing == nullptr) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryName(name))
            continue;
        // Opened without following a link and without waiting on a FIFO; what it is comes from the
        // open file itself, so a name swapped meanwhile cannot pass off something else.
        const int fd =
            ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        // A live save holds the lock, and marks its file only once it holds it: a marked file that
        // can be locked is a killed save's. A file that cannot be locked for any other reason, or
        // carries no mark, is not known to be stale, and stays.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
            LockTemporary(fd) && ::fgetxattr(fd, kTemporaryMark, nullptr, 0) >= 0 &&
            ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
            ::unlinkat(dirFd, name.c_str(), 0) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

} // namespace trindle::files
