// The open and save dialogs of the File menu: they return the chosen path, or nothing on Cancel.
#pragma once

#include <QString>

#include <optional>

namespace trindle::platform {

class FileDialogService {
public:
    virtual ~FileDialogService() = default;

    // The open dialog: accepts only the name of an existing file. std::nullopt when cancelled.
    virtual std::optional<QString> ChooseFileToOpen() = 0;

    // The save dialog: accepts new and existing names alike, and asks nothing before a file is
    // replaced. std::nullopt when cancelled.
    virtual std::optional<QString> ChooseFileToSave() = 0;
};

} // namespace trindle::platform
