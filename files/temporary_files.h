// The temporary files a save writes beside the file it replaces, and the clearing away of those a
// save left behind when it was killed.
#pragma once

#include <string>

namespace trindle::files {

// The start of every temporary file's path for a save to `target`: hidden, in the target's own
// folder, and short enough to stay a valid name however long the file's name is. A temporary
// file's path is this stem, eight lower-case hexadecimal digits and ".tmp".
std::string TemporaryStem(const std::string& target);

// Whether `name` (a name in the target's folder, no folder part) is one of the temporary files a
// save to `target` makes.
bool IsTemporaryNameFor(const std::string& name, const std::string& target);

// Whether `name` (no folder part) is one of the temporary files that a save to any file makes.
bool IsTemporaryName(const std::string& name);

// Takes the lock that tells a live save's temporary file from one a killed save left: held for as
// long as the file descriptor is open, let go by the system when the process ends however it ends.
// Returns false where the filesystem has no such locks (the save goes on, its file unmarked).
bool LockTemporary(int fd);

// Removes the temporary files in `target`'s folder that saves left behind, those of saves to other
// files of the folder included (a killed save to a name never saved again would otherwise leave its
// file there for good): regular files of this user with exactly the name a save gives them, which
// no save holds locked. Files in use, anything of another user's and names that only look alike
// stay. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& target);

} // namespace trindle::files
