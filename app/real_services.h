// The real bundle of services: the Qt implementations behind every interface the windows and the
// program's life use. Built once in main(), after the application object, and kept until main()
// returns; it holds the single-instance lock for that long.
#pragma once

#include "app/counter_copy.h"
#include "encoding/code_page_converter.h"
#include "platform/cached_clipboard.h"
#include "platform/close_watchdog.h"
#include "platform/closing_guards.h"
#include "platform/qt_beeper.h"
#include "platform/qt_executable_directory.h"
#include "platform/qt_file_dialog_service.h"
#include "platform/qt_hand_cursor_source.h"
#include "platform/qt_instance_lock.h"
#include "platform/qt_message_boxes.h"
#include "platform/qt_process_end.h"
#include "platform/qt_session_end.h"
#include "platform/qt_termination_signal.h"
#include "platform/qt_url_opener.h"
#include "platform/qt_wait_cursor.h"
#include "platform/services.h"

#include <memory>

namespace trindle::app {

class RealServices {
public:
    RealServices();
    RealServices(const RealServices&) = delete;
    RealServices& operator=(const RealServices&) = delete;

    platform::Services Bundle();
    // What the watchdog of the close signals writes when the user-interface thread never hears one.
    CounterCopy& UnheardCloseCounter() { return unheardCloseCounter_; }

private:
    platform::QtProcessEnd processEnd_;
    // The process's one clipboard cache, shared with the panes' own pastes, so that an owner that
    // does not answer costs one wait in all, until the clipboard changes hands.
    platform::CachedClipboard& clipboard_ = platform::CachedClipboard::System(QClipboard::Clipboard);
    platform::QtMessageBoxes messages_;
    platform::QtFileDialogService fileDialogs_{nullptr};
    std::unique_ptr<platform::CodePageConverter> codePage_;
    platform::QtInstanceLock instanceLock_;
    platform::QtExecutableDirectory executableDirectory_;
    platform::QtBeeper beeper_;
    platform::QtUrlOpener urls_;
    platform::QtHandCursorSource handCursor_;
    CounterCopy unheardCloseCounter_;
    platform::CloseWatchdog closeWatchdog_{[this] { unheardCloseCounter_.Write(); }};
    platform::QtTerminationSignal termination_{closeWatchdog_};
    platform::QtSessionEnd sessionEnd_;
    platform::QtWaitCursor waitCursor_;
    platform::GuardedMessageBoxes guardedMessages_{messages_, processEnd_};
    platform::GuardedClipboard guardedClipboard_{clipboard_, processEnd_};
    platform::GuardedFileDialogs guardedFileDialogs_{fileDialogs_, processEnd_};
};

} // namespace trindle::app
