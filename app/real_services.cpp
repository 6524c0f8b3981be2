#include "app/real_services.h"

#include "encoding/system_code_page.h"

namespace trindle::app {

// The code page comes from the locale, which the application object has set up by now.
RealServices::RealServices() : codePage_(platform::SystemCodePageConverter()) {}

platform::Services RealServices::Bundle() {
    return {guardedMessages_,
            guardedClipboard_,
            guardedFileDialogs_,
            *codePage_,
            instanceLock_,
            executableDirectory_,
            beeper_,
            urls_,
            handCursor_,
            termination_,
            sessionEnd_,
            processEnd_,
            waitCursor_};
}

} // namespace trindle::app
