#include "files/temporary_files.h"

#include "files/path_parts.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trindle::files {

namespace {

constexpr std::size_t kSuffixDigits = 8;
constexpr std::size_t kStemNameBytes = 200; // at most this much of the file's name goes into the stem
constexpr char kSuffixEnd[] = ".tmp";

std::string NameStem(const std::string& target) {
    return "." + BaseNameOf(target).substr(0, kStemNameBytes) + ".";
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

} // namespace

std::string TemporaryStem(const std::string& target) { return DirectoryOf(target) + "/" + NameStem(target); }

bool IsTemporaryNameFor(const std::string& name, const std::string& target) {
    const std::string stem = NameStem(target);
    const std::size_t endLength = sizeof kSuffixEnd - 1;
    if (name.size() != stem.size() + kSuffixDigits + endLength || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(stem.size() + kSuffixDigits, endLength, kSuffixEnd) != 0)
        return false;
    for (std::size_t i = stem.size(); i < stem.size() + kSuffixDigits; ++i)
        if (!IsLowerHex(name[i]))
            return false;
    return true;
}

bool IsTemporaryName(const std::string& name) {
    // "." + the first 1 to 200 bytes of the file's name + "." + the digits + ".tmp"
    const std::size_t tail = 1 + kSuffixDigits + (sizeof kSuffixEnd - 1);
    if (name.size() < 2 + tail || name.size() > 1 + kStemNameBytes + tail || name.front() != '.')
        return false;
    const std::size_t digits = name.size() - tail + 1;
    if (name[digits - 1] != '.' || name.compare(digits + kSuffixDigits, std::string::npos, kSuffixEnd) != 0)
        return false;
    for (std::size_t i = digits; i < digits + kSuffixDigits; ++i)
        if (!IsLowerHex(name[i]))
            return false;
    return true;
}

bool LockTemporary(int fd) {
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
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
        // A save that is writing holds the lock; a file that cannot be locked for any other reason
        // is not known to be stale either, and stays.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
            LockTemporary(fd) && ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
            ::unlinkat(dirFd, name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

} // namespace trindle::files
