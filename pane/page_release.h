// Handing the pages of a buffer that is done with back to the system before the buffer is freed.
#pragma once

namespace trindle::platform {

// Gives the whole pages inside [from, to) back to the system; the bytes there read as zeros
// afterwards, and the buffer stays the caller's to free as usual. For a large buffer that is copied
// elsewhere piece by piece, so that it and the copy are never both held whole. Returns where the
// pages given back end (`from` when there was none), the `from` of the next piece's call.
char* ReleasePages(char* from, char* to) noexcept;

} // namespace trindle::platform
