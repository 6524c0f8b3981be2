#include "files/file_commands.h"

#include "files/text_file_loader.h"
#include "files/text_file_saver.h"
#include "platform/program_closing.h"

#include <optional>

namespace trindle::files {

FileCommands::FileCommands(platform::FileDialogService& dialogs, const platform::CodePageConverter& codePage,
                           Window window, qsizetype maxTextUnits)
    : dialogs_(dialogs), codePage_(codePage), window_(std::move(window)), maxTextUnits_(maxTextUnits) {}

void FileCommands::OpenCommand() {
    Call(window_.disableTextCommands);
    OpenTextFile();
    Call(window_.enableTextCommands);
}

void FileCommands::SaveCommand(quint8 saveTarget) {
    Call(window_.disableTextCommands);
    if (!PaneIsEmpty(saveTarget))
        SaveTextFile(saveTarget);
    else
        window_.showInformation(FileMessages::PaneEmpty(saveTarget));
    Call(window_.enableTextCommands);
}

bool FileCommands::PaneIsEmpty(quint8 saveTarget) const {
    const auto& isEmpty = saveTarget == SaveUpperPane ? window_.upperIsEmpty : window_.lowerIsEmpty;
    if (isEmpty)
        return isEmpty();
    return (saveTarget == SaveUpperPane ? window_.upperText() : window_.lowerText()).isEmpty();
}

// The wait cursor shows from the dialog's close to the end of the work; it lives inside the trap, so
// it is gone before a failure's warning shows.
void FileCommands::OpenTextFile() {
    std::optional<QString> path;
    try {
        path = dialogs_.ChooseFileToOpen();
        if (!path)
            return;
        const platform::WaitCursorScope wait(window_.waitCursor);
        Call(window_.disableTextCommands);
        const TextFileLoader loader(codePage_, window_.processEvents, maxTextUnits_);
        if (window_.storeUpperUtf8) {
            std::optional<TextFileLoader::Loaded> loaded = loader.LoadForPane(*path);
            if (!loaded)
                return;
            if (loaded->utf8)
                window_.storeUpperUtf8(std::move(*loaded->utf8));
            else
                window_.storeUpperText(loaded->text);
        } else {
            std::optional<QString> text = loader.Load(*path);
            if (!text)
                return;
            window_.storeUpperText(*text);
        }
        Call(window_.enableTextCommands);
    } catch (const platform::ProgramClosing&) {
        throw; // the program is closing: nothing of the command goes on
    } catch (...) {
        // Loading failed: nothing was stored, and the loader closed the file on its way out.
        if (!path)
            return;
        Call(window_.enableTextCommands);
        window_.showWarning(FileMessages::OpenFailed());
    }
}

void FileCommands::SaveTextFile(quint8 saveTarget) {
    std::optional<QString> path;
    TextFileSaver saver(codePage_);
    try {
        path = dialogs_.ChooseFileToSave();
        if (!path)
            return;
        const platform::WaitCursorScope wait(window_.waitCursor);
        Call(window_.disableTextCommands);
        const QString text = saveTarget == SaveUpperPane ? window_.upperText() : window_.lowerText();
        saver.Open(*path);
        Call(window_.processEvents);
        saver.WriteAndCommit(text);
        Call(window_.enableTextCommands);
    } catch (const platform::ProgramClosing&) {
        saver.Cancel();
        throw; // the program is closing: nothing of the command goes on
    } catch (...) {
        saver.Cancel();
        if (!path)
            return;
        Call(window_.enableTextCommands);
        window_.showWarning(FileMessages::SaveFailed(saveTarget));
    }
}

} // namespace trindle::files
