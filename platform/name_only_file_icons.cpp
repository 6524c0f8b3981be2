/*
 * Answers icon and type queries from an entry's kind and its name's extension.
 */
#include "platform/name_only_file_icons.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

namespace trindle::platform {

QIcon NameOnlyFileIcons::icon(const QFileInfo& info) const {
    return icon(info.isDir() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
}

QString NameOnlyFileIcons::type(const QFileInfo& info) const {
    if (!info.isFile())
        return QFileIconProvider::type(info); // folders, links and the like: by kind, no contents read
    // The bare name and MatchExtension keep the lookup off the disk; the default mode may read
    // contents.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

} // namespace trindle::platform
