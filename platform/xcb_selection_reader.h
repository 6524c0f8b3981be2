// Another program's X selection (the clipboard or the text a middle click pastes) read as UTF-8 over
// a connection of Trindle's own to the X server.
//
// Qt's X11 layer decodes a UTF8_STRING with QString::fromUtf8, which takes a leading U+FEFF for a
// signature and drops it, and offers no way to the bytes themselves. Here the bytes are asked for
// directly and decoded whole. The read waits as Qt's own does: on the X server alone, without
// running the program's events, for at most one timeout per step.
#pragma once

#include <QString>

#include <chrono>
#include <memory>

namespace trindle::platform {

class XcbSelectionReader {
public:
    enum class Selection { Clipboard, Primary };

    enum class Outcome {
        Text,       // text() is the owner's text, every character kept
        Refused,    // the owner does not offer UTF-8 (or no program owns the selection)
        NoAnswer,   // the owner did not answer within the timeout
        Unavailable // no connection to the X server
    };

    struct Result {
        Outcome outcome;
        QString text;
    };

    // Qt's own wait for a selection owner, kept for every step of a read: the answer, and each
    // piece of a large text.
    static constexpr std::chrono::milliseconds kTimeout{5000};

    // The process's reader, connected on first use to the display the application runs on; null
    // when the application does not run on X (offscreen, Wayland).
    static XcbSelectionReader* ForApplication();

    // Connects to `display` (null: $DISPLAY).
    explicit XcbSelectionReader(const char* display);
    ~XcbSelectionReader();
    XcbSelectionReader(const XcbSelectionReader&) = delete;
    XcbSelectionReader& operator=(const XcbSelectionReader&) = delete;

    Result Read(Selection selection, std::chrono::milliseconds timeout = kTimeout);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace trindle::platform
