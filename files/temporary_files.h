// The temporary files a save writes beside the file it replaces, and the clearing away of those a
// save left behind when it was killed.
//
// Where the filesystem can make a file without a name (O_TMPFILE), the new content goes into one,
// which gets a name only for the moment of the rename over the old file: a killed save leaves
// nothing behind. Elsewhere the file is named ".NAME.trindle-XXXXXXXXXXXXXXXX.tmp" (sixteen
// lower-case hexadecimal digits), a name no other program makes, locked by its save for as long as
// the save lives and, once locked, marked with the extended attribute user.trindle.temporary. Only
// a file that has both the name and the mark, belongs to this user and is locked by no save is ever
// removed; a file without the mark (another program's, the user's own, or one on a filesystem
// without extended attributes) stays, whatever its name.
#pragma once

#include <string>
#include <sys/types.h>

namespace trindle::files {

// The extended attribute that marks a temporary file as a save's own.
inline constexpr char kTemporaryMark[] = "user.trindle.temporary";
inline constexpr char kTemporaryMarkValue[] = "1";

struct TemporaryFile {
    int fd = -1;
    std::string path; // empty while the file has no name
    bool marked = false;
};

// Whether a save may make its temporary file without a name. Tests ask for named files on any
// filesystem.
enum class TemporaryKind { UnnamedWherePossible, Named };

// The start of every named temporary file's path for a save to `target`: hidden, in the target's
// own folder, and short enough to stay a valid name however long the file's name is. The path goes
// on with sixteen lower-case hexadecimal digits and ".tmp".
std::string TemporaryStem(const std::string& target);

// Whether `name` (a name in the target's folder, no folder part) is one of the temporary files a
// save to `target` makes.
bool IsTemporaryNameFor(const std::string& name, const std::string& target);

// Whether `name` (no folder part) is one of the temporary files that a save to any file makes.
bool IsTemporaryName(const std::string& name);

// Takes the lock that tells a live save's temporary file from one a killed save left: held for as
// long as the file descriptor is open, let go by the system when the process ends however it ends.
// Returns false where the filesystem has no such locks, or another process holds it.
bool LockTemporary(int fd);

// Makes a temporary file for a save to `target` in its folder, with `mode` as open() takes it,
// locked and marked, open for reading too (as the source of a clone must be). Returns false with errno set
// when no file can be made there.
bool CreateTemporary(const std::string& target, mode_t mode, TemporaryKind kind, TemporaryFile& out);

// Gives a temporary file without a name a temporary name of its own (it is locked and marked as a
// named one is), so that it can be renamed over the target. A named file keeps its name.
bool NameTemporary(TemporaryFile& file, const std::string& target);

// Gives a temporary file without a name the name `path`, which nothing may have yet (EEXIST).
bool LinkTemporary(const TemporaryFile& file, const std::string& path);

// Takes the mark off, so that the file which takes the target's name carries nothing of the save's.
void UnmarkTemporary(TemporaryFile& file);

// Removes the temporary file's name, if it has one, and closes it.
void DiscardTemporary(TemporaryFile& file);

// Removes the temporary files in `target`'s folder that saves left behind, those of saves to other
// files of the folder included (a killed save to a name never saved again would otherwise leave its
// file there for good): regular files of this user with exactly the name a save gives them and the
// save's mark, which no save holds locked. Files in use, unmarked files, anything of another user's
// and names that only look alike stay. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& target);

} // namespace trindle::files
