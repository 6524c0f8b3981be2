// The orderly end of the process. Its Qt implementation is in qt_process_end.h.
#pragma once

namespace trindle::platform {

// The orderly end of the process: the windows close, every event loop is left (the nested ones of
// message boxes, dialogs and menus included) and main() returns, so that Qt's teardown can hand the
// clipboard to the desktop's clipboard manager.
class ProcessEnd {
public:
    virtual ~ProcessEnd() = default;
    virtual void End() = 0;
    // End() has been called: every wait returns at once from here on.
    virtual bool Ending() const = 0;
};

} // namespace trindle::platform
