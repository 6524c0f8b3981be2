// The real bundle of services: the Qt implementations behind every interface the windows use. Built
// once in main(), after the application object, and kept until main() returns.
#pragma once

#include "platform/cached_clipboard.h"
#include "platform/code_page_converter.h"
#include "platform/qt_clipboard.h"
#include "platform/qt_file_dialog_service.h"
#include "platform/qt_message_boxes.h"
#include "platform/services.h"

#include <memory>

namespace trindle::app {

class RealServices {
public:
    RealServices();
    RealServices(const RealServices&) = delete;
    RealServices& operator=(const RealServices&) = delete;

    platform::Services Bundle();

private:
    platform::QtClipboard systemClipboard_;
    platform::CachedClipboard clipboard_{systemClipboard_};
    platform::QtMessageBoxes messages_;
    platform::QtFileDialogService fileDialogs_{nullptr};
    std::unique_ptr<platform::CodePageConverter> codePage_;
};

} // namespace trindle::app
