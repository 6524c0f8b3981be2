// The icons and types that the file dialogs show, told by a file's name and kind alone.
#pragma once

#include <QFileIconProvider>

namespace trindle::platform {

// Qt's own provider guesses a file's type from its contents when the name does not settle it, and
// the file dialog asks it for every file it lists, partly on the user-interface thread: in /proc a
// read of kmsg never returns, and the program froze for good. This one opens no file: a folder gets
// the folder icon, anything else the file icon, and a file's type comes from its name's extension
// (an unknown one is the generic type).
class NameOnlyFileIcons : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

} // namespace trindle::platform
