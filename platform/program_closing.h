// What ends every routine still on the call stack once the program's close has gone through.
//
// The orderly end closes the windows and leaves every event loop, the nested ones of message boxes,
// file dialogs and menus included. A routine that was waiting in one of them must not carry on with
// its command: the wait throws ProgramClosing instead of returning an answer, error traps let it
// pass (they catch it first and rethrow it), and the handler boundary where Qt called in swallows it.
#pragma once

namespace trindle::platform {

struct ProgramClosing {};

// The last line of every event handler: nothing escapes into Qt, and a ProgramClosing simply ends
// the handler.
template <typename Handler> void RunHandler(Handler&& handler) noexcept {
    try {
        handler();
    } catch (...) {
    }
}

} // namespace trindle::platform
