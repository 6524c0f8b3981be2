// The scripted bundle of services: every fake in one place, for the widget tests and the benchmarks.
#pragma once

#include "platform/fakes/fake_clipboard.h"
#include "platform/fakes/fake_message_boxes.h"
#include "platform/icu_code_page_converter.h"
#include "platform/scripted_file_dialog_service.h"
#include "platform/services.h"

namespace trindle::platform {

struct FakeServices {
    FakeMessageBoxes messages;
    FakeClipboard clipboard;
    ScriptedFileDialogService fileDialogs;
    IcuCodePageConverter codePage{"UTF-8"};

    Services Bundle() { return {messages, clipboard, fileDialogs, codePage}; }
};

} // namespace trindle::platform
