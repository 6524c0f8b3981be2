// Everything the windows reach the desktop through, as one bundle of interfaces. The program hands
// its windows the real bundle (app/real_services.h); tests and benchmarks hand them the scripted
// one (platform/fakes/fake_services.h).
#pragma once

#include "platform/clipboard.h"
#include "platform/code_page_converter.h"
#include "platform/file_dialog_service.h"
#include "platform/message_boxes.h"

namespace trindle::platform {

struct Services {
    MessageBoxes& messages;
    Clipboard& clipboard;
    FileDialogService& fileDialogs;
    const CodePageConverter& codePage;
};

} // namespace trindle::platform
