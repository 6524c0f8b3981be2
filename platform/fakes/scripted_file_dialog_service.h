// A file dialog service for tests: answers from a script instead of a window, and records how
// often each dialog was shown.
#pragma once

#include "platform/file_dialog_service.h"

#include <QStringList>

#include <deque>
#include <functional>

namespace trindle::platform {

class ScriptedFileDialogService : public FileDialogService {
public:
    // The next dialog, of either kind, answers with `path`.
    void ChooseNext(const QString& path) { answers_.push_back(path); }
    // The next dialog is cancelled.
    void CancelNext() { answers_.push_back(std::nullopt); }
    // Runs after the dialog has been answered and before the answer is returned, while the
    // dialog would be closing: a test can change the chosen file there.
    void OnChosen(std::function<void(const QString& path)> hook) { onChosen_ = std::move(hook); }

    std::optional<QString> ChooseFileToOpen() override;
    std::optional<QString> ChooseFileToSave() override;

    int OpenDialogsShown() const { return openShown_; }
    int SaveDialogsShown() const { return saveShown_; }
    // Answers not yet used.
    qsizetype Pending() const { return qsizetype(answers_.size()); }
    // Dialogs shown after the script ran out (each answered as a cancel).
    int Unscripted() const { return unscripted_; }

private:
    std::optional<QString> Next();

    std::deque<std::optional<QString>> answers_;
    std::function<void(const QString&)> onChosen_;
    int openShown_ = 0;
    int saveShown_ = 0;
    int unscripted_ = 0;
};

} // namespace trindle::platform
