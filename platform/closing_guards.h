// The waits of the message boxes, the file dialogs and the clipboard, wrapped so that none of them
// hands an answer back once the program is closing: each throws ProgramClosing instead, before it
// would start a wait and when a wait comes back, and the routine that waited stops there. The real
// and the scripted bundles both wrap their services in these.
#pragma once

#include "platform/clipboard.h"
#include "platform/file_dialog_service.h"
#include "platform/message_boxes.h"
#include "platform/process_end.h"
#include "platform/program_closing.h"

namespace trindle::platform {

// Throws ProgramClosing once the process is ending.
inline void StopIfClosing(const ProcessEnd& end) {
    if (end.Ending())
        throw ProgramClosing{};
}

class GuardedMessageBoxes : public MessageBoxes {
public:
    GuardedMessageBoxes(MessageBoxes& inner, const ProcessEnd& end) : inner_(inner), end_(end) {}
    void Warning(const QString& text) override;
    void Information(const QString& text) override;
    Answer Question(const QString& text) override;

private:
    MessageBoxes& inner_;
    const ProcessEnd& end_;
};

class GuardedFileDialogs : public FileDialogService {
public:
    GuardedFileDialogs(FileDialogService& inner, const ProcessEnd& end) : inner_(inner), end_(end) {}
    std::optional<QString> ChooseFileToOpen() override;
    std::optional<QString> ChooseFileToSave() override;

private:
    FileDialogService& inner_;
    const ProcessEnd& end_;
};

class GuardedClipboard : public Clipboard {
public:
    GuardedClipboard(Clipboard& inner, const ProcessEnd& end) : inner_(inner), end_(end) {}
    void Clear() override;
    void SetText(const QString& text) override;
    QString Text() override;

private:
    Clipboard& inner_;
    const ProcessEnd& end_;
};

} // namespace trindle::platform
