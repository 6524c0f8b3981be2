// The file dialogs over QFileDialog: Qt's own dialog (the same on every desktop, with Qt's
// translated buttons), one filter, and the last chosen name offered again by both dialogs.
#pragma once

#include "platform/file_dialog_service.h"

class QFileDialog;
class QWidget;

namespace trindle::platform {

class QtFileDialogService : public FileDialogService {
public:
    // The one filter entry of both dialogs.
    static const QString Filter;

    explicit QtFileDialogService(QWidget* parent);

    std::optional<QString> ChooseFileToOpen() override;
    std::optional<QString> ChooseFileToSave() override;

    // The name chosen last by either dialog; empty before the first choice.
    QString LastChosenName() const { return lastChosen_; }

protected:
    // Runs the set-up dialog and returns its result; tests answer it here, without a loop of its own.
    virtual int Run(QFileDialog& dialog);

private:
    enum class Purpose { Open, Save };
    std::optional<QString> Choose(Purpose purpose);

    QWidget* parent_;
    QString lastChosen_;
};

} // namespace trindle::platform
