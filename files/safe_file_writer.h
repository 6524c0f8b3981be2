// Replaces a file's whole content without ever leaving less than the old file or the new one
// where that can be avoided, and without changing what the file is: its owner, group, mode,
// extended attributes and every name it has.
#pragma once

#include "files/temporary_files.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>

namespace trindle::files {

// Receives the new content piece by piece; a piece is valid only during the call.
using ByteSink = std::function<void(QByteArrayView bytes)>;
// Produces the new content into the sink. A save may run it more than once (to measure the content
// before writing into the file itself); every run must produce the same bytes.
using ContentSource = std::function<void(const ByteSink& sink)>;

class SafeFileWriter {
public:
    // How the open save replaces the file.
    enum class Method {
        None,       // nothing open
        NewFile,    // no file there yet: a temporary file beside it is renamed into place
        RenameOver, // a temporary file, given the old file's owner, group, mode and attributes,
                    // is renamed over it once complete; the old file stays whole until then
        InPlace,    // the file itself is rewritten, its space reserved before anything is changed: where
                    // the filesystem can clone blocks, by writing the new content into a file of its
                    // own first and cloning its blocks into the file; elsewhere with fallocate
    };

    // Where the filesystem offers no reservation (fallocate), an in-place save grows the file by
    // the new content's tail first; tests can ask for that path on any filesystem.
    enum class Reserve { Fallocate, GrowFirst };

    explicit SafeFileWriter(Reserve reserve = Reserve::Fallocate,
                            TemporaryKind temporaries = TemporaryKind::UnnamedWherePossible)
        : reserve_(reserve), temporaries_(temporaries) {}
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    // A save not committed is abandoned: its temporary file is removed, the old file stays.
    ~SafeFileWriter();

    // Opens `path` for replacing. A symbolic link stays in place and the file it leads to is
    // replaced. A temporary file is renamed over the old one when the result keeps the old file's
    // owner, group, mode (set-user-ID and set-group-ID bits included, the owner being the same),
    // extended attributes and single name; otherwise (another user's file, a hard-linked file, a
    // folder the user may not write into or that forbids the rename) the file is rewritten in
    // place. Throws FileError when the path is not an ordinary file, cannot be written, or is new
    // in a folder that takes no new file.
    void Open(const QString& path);
    // The same, with the path as the system's calls take it: bytes, for a name that is no text.
    void Open(const std::string& path);

    // Writes the whole content and makes it the file's, and syncs the folder after a rename so that
    // the name keeps the new file through a crash (a sync that fails once the name leads to the new
    // file is no failure of the save: the file holds the new content). Throws FileError on any
    // failure: the old file is then as it was (a full disk included), except when writing in place fails
    // after the space was reserved (an input/output error). On a copy-on-write filesystem (btrfs, bcachefs,
    // ZFS), where an overwritten block takes new room that fallocate does not hold, a save in place that
    // cannot go through a clone is refused before anything is written. When another program removes the file
    // during the save, a finished temporary file takes the free name; a save in place into a file left with
    // no name fails, since the content would reach no file.
    void WriteAndCommit(const ContentSource& content);
    void WriteAndCommit(QByteArrayView bytes);

    // Abandons an open save.
    void Cancel();

    Method SaveMethod() const { return method_; }

private:
    bool OpenTarget();
    void ChooseMethod(bool existing);
    bool PrepareTemporary(bool existing);
    bool MatchIdentity();
    void CommitByRename(const ContentSource& content);
    void CommitInPlace(const ContentSource& content);
    bool CommitByClone(const ContentSource& content, off_t newSize);
    void DiscardTemporary();
    void CloseAll();

    Reserve reserve_;
    TemporaryKind temporaries_;
    Method method_ = Method::None;
    std::string target_;      // the file's own path, symbolic links resolved
    TemporaryFile temporary_; // the new content's file, while it exists
    int targetFd_ = -1;       // the old file opened for writing, when that was possible
    struct stat old_ {};
    std::map<std::string, std::string> attributes_; // the old file's extended attributes, by name
};

// One whole save of `bytes` to `path` through SafeFileWriter. Throws FileError.
void ReplaceFileContent(const QString& path, QByteArrayView bytes);

} // namespace trindle::files
