// The File menu's work: the open dialog and loading a file into the upper pane, the save dialog
// and writing a pane into a file, with their messages. The main window lends its panes, its
// command switching and its message boxes; it keeps the Busy guard and SaveTarget itself.
#pragma once

#include "encoding/code_page_converter.h"
#include "encoding/valid_utf8.h"
#include "files/file_messages.h"
#include "platform/file_dialog_service.h"
#include "platform/wait_cursor.h"

#include <QString>

#include <functional>

namespace trindle::files {

class FileCommands {
public:
    // What the main window lends the File menu.
    struct Window {
        std::function<QString()> upperText;
        std::function<QString()> lowerText;
        // Whether a pane holds no text, asked without reading the text out (may be left empty:
        // the text is read then).
        std::function<bool()> upperIsEmpty;
        std::function<bool()> lowerIsEmpty;
        // Replaces the upper pane's whole text (the pane's change handler runs before it returns).
        std::function<void(const QString& text)> storeUpperText;
        std::function<void()> enableTextCommands;
        std::function<void()> disableTextCommands;
        // Lets the window handle the events that are waiting (may be left empty).
        std::function<void()> processEvents;
        std::function<void(const QString& message)> showWarning;
        std::function<void(const QString& message)> showInformation;
        // Shown while a chosen file is read and stored, or a pane's text written (may be left empty).
        platform::WaitCursor* waitCursor = nullptr;
        // The same for a text read as well-formed UTF-8, stored from its bytes (may be left empty:
        // the file is decoded then).
        std::function<void(platform::ValidUtf8 text)> storeUpperUtf8;
    };

    FileCommands(platform::FileDialogService& dialogs, const platform::CodePageConverter& codePage,
                 Window window, qsizetype maxTextUnits = platform::CodePageConverter::MaxTextUnits);

    // The open command between its Busy guard's set and clear: switches the text commands off,
    // runs OpenTextFile, and switches them on again whatever happened.
    void OpenCommand();

    // A save command between its Busy guard's set and clear, `saveTarget` already stored: the text
    // commands off, SaveTextFile when the pane holds text (else the pane's empty message and no
    // dialog), the text commands on again.
    void SaveCommand(quint8 saveTarget);

    // Shows the open dialog and loads the chosen file into the upper pane. Cancel is silent; a file
    // of 0 bytes changes nothing; every failure shows "ファイルを開けませんでした。" and leaves the
    // upper pane as it was.
    void OpenTextFile();

    // Shows the save dialog and writes the pane chosen by `saveTarget` (1 upper, else lower), its
    // text taken once the dialog has closed. Cancel is silent; a failure shows the pane's message.
    void SaveTextFile(quint8 saveTarget);

private:
    bool PaneIsEmpty(quint8 saveTarget) const;
    void Call(const std::function<void()>& hook) const {
        if (hook)
            hook();
    }

    platform::FileDialogService& dialogs_;
    const platform::CodePageConverter& codePage_;
    Window window_;
    qsizetype maxTextUnits_;
};

} // namespace trindle::files
