#include "platform/qt_file_dialog_service.h"

#include "platform/name_only_file_icons.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace trindle::platform {

const QString QtFileDialogService::Filter = QStringLiteral("テキストファイル(*.txt)");

QtFileDialogService::QtFileDialogService(QWidget* parent) : parent_(parent) {}

std::optional<QString> QtFileDialogService::ChooseFileToOpen() { return Choose(Purpose::Open); }

std::optional<QString> QtFileDialogService::ChooseFileToSave() { return Choose(Purpose::Save); }

int QtFileDialogService::Run(QFileDialog& dialog) { return dialog.exec(); }

std::optional<QString> QtFileDialogService::Choose(Purpose purpose) {
    // A fresh dialog each time, set up the same way; only the last chosen name carries over, as the
    // folder it lies in and the name in the name box. No title, default suffix or overwrite question.
    // The icons outlive the dialog, whose model asks them about every file it lists.
    NameOnlyFileIcons icons;
    QFileDialog dialog(parent_);
    dialog.setIconProvider(&icons);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(Filter);
    if (purpose == Purpose::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (!lastChosen_.isEmpty()) {
        const QFileInfo last(lastChosen_);
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    }
    if (Run(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    lastChosen_ = chosen.first();
    return lastChosen_;
}

} // namespace trindle::platform
