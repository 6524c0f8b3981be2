#include "platform/fakes/scripted_file_dialog_service.h"

namespace trindle::platform {

std::optional<QString> ScriptedFileDialogService::ChooseFileToOpen() {
    ++openShown_;
    return Next();
}

std::optional<QString> ScriptedFileDialogService::ChooseFileToSave() {
    ++saveShown_;
    return Next();
}

std::optional<QString> ScriptedFileDialogService::Next() {
    // A dialog the test did not script is counted, and answered as a cancel.
    if (answers_.empty()) {
        ++unscripted_;
        return std::nullopt;
    }
    std::optional<QString> answer = answers_.front();
    answers_.pop_front();
    if (answer && onChosen_)
        onChosen_(*answer);
    return answer;
}

} // namespace trindle::platform
