// Everything the windows and the program's life reach the desktop through, as one bundle of
// interfaces. The program hands out the real bundle (app/real_services.h); tests and benchmarks the
// scripted one (platform/fakes/fake_services.h). In both, the waits of the message boxes, the file
// dialogs and the clipboard are wrapped by closing_guards.h.
#pragma once

#include "encoding/code_page_converter.h"
#include "platform/beeper.h"
#include "platform/clipboard.h"
#include "platform/executable_directory.h"
#include "platform/file_dialog_service.h"
#include "platform/hand_cursor_source.h"
#include "platform/instance_lock.h"
#include "platform/message_boxes.h"
#include "platform/process_end.h"
#include "platform/session_end.h"
#include "platform/termination_signal.h"
#include "platform/url_opener.h"
#include "platform/wait_cursor.h"

namespace trindle::platform {

struct Services {
    MessageBoxes& messages;
    Clipboard& clipboard;
    FileDialogService& fileDialogs;
    const CodePageConverter& codePage;
    InstanceLock& instanceLock;
    const ExecutableDirectory& executableDirectory;
    Beeper& beeper;
    UrlOpener& urls;
    HandCursorSource& handCursor;
    TerminationSignal& termination;
    SessionEnd& sessionEnd;
    ProcessEnd& processEnd;
    WaitCursor& waitCursor;
};

} // namespace trindle::platform
