// The scripted bundle of services: every fake in one place, for the widget tests and the benchmarks.
// The waits are guarded as in the program, so a test sees a caller stop once the process is ending.
#pragma once

#include "encoding/icu_code_page_converter.h"
#include "platform/closing_guards.h"
#include "platform/fakes/fake_clipboard.h"
#include "platform/fakes/fake_message_boxes.h"
#include "platform/fakes/fake_process_services.h"
#include "platform/fakes/fake_wait_cursor.h"
#include "platform/fakes/scripted_file_dialog_service.h"
#include "platform/services.h"

namespace trindle::platform {

struct FakeServices {
    FakeMessageBoxes messages;
    FakeClipboard clipboard;
    ScriptedFileDialogService fileDialogs;
    IcuCodePageConverter codePage{"UTF-8"};
    FakeInstanceLock instanceLock;
    FakeExecutableDirectory executableDirectory;
    FakeBeeper beeper;
    FakeUrlOpener urls;
    FakeHandCursorSource handCursor;
    FakeTerminationSignal termination;
    FakeSessionEnd sessionEnd;
    FakeProcessEnd processEnd;
    FakeWaitCursor waitCursor;

    Services Bundle() {
        return {guardedMessages_,
                guardedClipboard_,
                guardedFileDialogs_,
                codePage,
                instanceLock,
                executableDirectory,
                beeper,
                urls,
                handCursor,
                termination,
                sessionEnd,
                processEnd,
                waitCursor};
    }

private:
    GuardedMessageBoxes guardedMessages_{messages, processEnd};
    GuardedClipboard guardedClipboard_{clipboard, processEnd};
    GuardedFileDialogs guardedFileDialogs_{fileDialogs, processEnd};
};

} // namespace trindle::platform
