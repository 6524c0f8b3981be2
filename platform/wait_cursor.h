// The wait cursor over every window of the program while a command, an open or a save works on a
// text, so that a long run on a large text shows that something is happening.
//
// WaitCursorScope shows it for as long as it lives and takes it away on every way out: a normal
// end, a failure, or the ProgramClosing that ends a handler once the program is closing.
// WaitCursorLift gives the user the ordinary pointer back while a question or a message waits in
// the middle of such work, and brings the wait cursor back when the wait is over.
#pragma once

namespace trindle::platform {

class WaitCursor {
public:
    virtual ~WaitCursor() = default;
    // Shows the wait cursor until the matching Restore; calls nest.
    virtual void Set() = 0;
    virtual void Restore() = 0;
    // How many Set calls are not restored yet: 0 while the ordinary pointer shows.
    virtual int Depth() const = 0;
};

class WaitCursorScope {
public:
    explicit WaitCursorScope(WaitCursor& cursor) : WaitCursorScope(&cursor) {}
    // No cursor: nothing to show.
    explicit WaitCursorScope(WaitCursor* cursor) : cursor_(cursor) {
        if (cursor_)
            cursor_->Set();
    }
    ~WaitCursorScope() {
        if (cursor_)
            cursor_->Restore();
    }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    WaitCursor* cursor_;
};

class WaitCursorLift {
public:
    explicit WaitCursorLift(WaitCursor& cursor) : cursor_(cursor), depth_(cursor.Depth()) {
        for (int i = 0; i < depth_; ++i)
            cursor_.Restore();
    }
    ~WaitCursorLift() {
        for (int i = 0; i < depth_; ++i)
            cursor_.Set();
    }
    WaitCursorLift(const WaitCursorLift&) = delete;
    WaitCursorLift& operator=(const WaitCursorLift&) = delete;

private:
    WaitCursor& cursor_;
    const int depth_;
};

} // namespace trindle::platform
