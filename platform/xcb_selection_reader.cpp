#include "platform/xcb_selection_reader.h"

#include "platform/selection_transfer.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>

namespace trindle::platform {

namespace {

using Clock = std::chrono::steady_clock;

// A property is read in slices of this many 32-bit units (16 MB), so that no one reply is huge.
constexpr std::uint32_t kSliceUnits = 4u << 20;

struct FreeEvent {
    void operator()(void* event) const { std::free(event); }
};
using Event = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, FreeEvent> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A window of its own for every read, so that an answer or a piece that comes late for an earlier
// read that gave up goes to a window that no longer exists, never into this one.
class ReadWindow {
public:
    ReadWindow(xcb_connection_t* c, xcb_window_t root) : c_(c), id_(xcb_generate_id(c)) {
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    }
    ReadWindow(const ReadWindow&) = delete;
    ReadWindow& operator=(const ReadWindow&) = delete;
    ~ReadWindow() {
        xcb_destroy_window(c_, id_);
        xcb_flush(c_);
    }

    // Whether `event` is of `type` and for this window.
    bool Owns(const xcb_generic_event_t& event, std::uint8_t type) const {
        if ((event.response_type & 0x7F) != type)
            return false;
        if (type == XCB_SELECTION_NOTIFY)
            return reinterpret_cast<const xcb_selection_notify_event_t&>(event).requestor == id_;
        return reinterpret_cast<const xcb_property_notify_event_t&>(event).window == id_;
    }

    // Whether `event` tells of a new value of this window's `property`.
    bool NewValue(const xcb_generic_event_t& event, xcb_atom_t property) const {
        if (!Owns(event, XCB_PROPERTY_NOTIFY))
            return false;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        return notify.atom == property && notify.state == XCB_PROPERTY_NEW_VALUE;
    }

    xcb_window_t Id() const { return id_; }

private:
    xcb_connection_t* c_;
    xcb_window_t id_;
};

} // namespace

struct XcbSelectionReader::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t utf8 = XCB_ATOM_NONE;
    xcb_atom_t incremental = XCB_ATOM_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;

    ~Connection() {
        if (c)
            xcb_disconnect(c);
    }

    bool Broken() const { return c == nullptr || xcb_connection_has_error(c) != 0; }

    // The next event that `wanted` accepts, waiting on the server until `timeout` has passed; the
    // events it passes over are of no use to the read. Null after the timeout or when the
    // connection breaks.
    template <typename Wanted> Event WaitFor(Wanted wanted, std::chrono::milliseconds timeout) {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            xcb_flush(c);
            while (Event event{xcb_poll_for_event(c)}) {
                if (wanted(*event))
                    return event;
            }
            if (Broken())
                return nullptr;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return nullptr;
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            // A signal (SIGTERM among them) only cuts the wait short; its handler has done its part.
            if (::poll(&fd, 1, int(left.count())) < 0 && errno != EINTR)
                return nullptr;
        }
    }

    // The property's type and whole value, deleted once read; nullopt when the read fails.
    std::optional<std::pair<xcb_atom_t, QByteArray>> TakeProperty(xcb_window_t window) {
        QByteArray value;
        xcb_atom_t type = XCB_ATOM_NONE;
        for (std::uint32_t offset = 0;;) {
            const xcb_get_property_cookie_t cookie =
                xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, kSliceUnits);
            std::unique_ptr<xcb_get_property_reply_t, FreeEvent> reply(
                xcb_get_property_reply(c, cookie, nullptr));
            if (!reply)
                return std::nullopt;
            type = reply->type;
            const int length = xcb_get_property_value_length(reply.get());
            value.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
            // The server deletes the property with the read that leaves nothing after it.
            if (reply->bytes_after == 0 || length <= 0)
                break;
            offset += std::uint32_t(length) / 4;
        }
        return std::pair{type, value};
    }
};

XcbSelectionReader* XcbSelectionReader::ForApplication() {
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    // Made on first use and kept to the end of the process, like the clipboard it reads.
    static auto* reader = new XcbSelectionReader(nullptr);
    return reader;
}

XcbSelectionReader::XcbSelectionReader(const char* display) : connection_(std::make_unique<Connection>()) {
    Connection& x = *connection_;
    int screenNumber = 0;
    x.c = xcb_connect(display, &screenNumber);
    if (x.Broken())
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x.c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(x.c);
        x.c = nullptr;
        return;
    }
    x.root = screens.data->root;
    x.clipboard = Intern(x.c, "CLIPBOARD");
    x.utf8 = Intern(x.c, "UTF8_STRING");
    x.incremental = Intern(x.c, "INCR");
    x.property = Intern(x.c, "TRINDLE_SELECTION");
}

XcbSelectionReader::~XcbSelectionReader() = default;

XcbSelectionReader::Result XcbSelectionReader::Read(Selection selection, std::chrono::milliseconds timeout) {
    Connection& x = *connection_;
    if (x.Broken() || x.utf8 == XCB_ATOM_NONE || x.incremental == XCB_ATOM_NONE ||
        x.property == XCB_ATOM_NONE || x.clipboard == XCB_ATOM_NONE) {
        return {Outcome::Unavailable, {}};
    }
    xcb_connection_t* c = x.c;

    const ReadWindow window(c, x.root);
    const auto newValue = [&](const xcb_generic_event_t& event) {
        return window.NewValue(event, x.property);
    };

    // The conversion asks with the server's present time, as owners expect of a requestor: appending
    // nothing to our own property makes the server report it. The server answers this at once.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window.Id(), x.property, x.utf8, 8, 0, nullptr);
    const Event stamp = x.WaitFor(newValue, timeout);
    if (!stamp)
        return {Outcome::Unavailable, {}};
    const xcb_timestamp_t now = reinterpret_cast<const xcb_property_notify_event_t*>(stamp.get())->time;

    const xcb_atom_t name = selection == Selection::Clipboard ? x.clipboard : xcb_atom_t(XCB_ATOM_PRIMARY);
    xcb_convert_selection(c, window.Id(), name, x.utf8, x.property, now);
    SelectionTransfer transfer(x.utf8, x.incremental);
    const Event answer = x.WaitFor(
        [&](const xcb_generic_event_t& e) { return window.Owns(e, XCB_SELECTION_NOTIFY); }, timeout);
    if (!answer)
        return {x.Broken() ? Outcome::Unavailable : Outcome::NoAnswer, {}};
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property == XCB_ATOM_NONE) {
        transfer.Refuse();
    } else {
        auto value = x.TakeProperty(window.Id());
        if (!value)
            return {Outcome::Unavailable, {}};
        transfer.Received(value->first, value->second);
    }
    // A large text: each piece is written after the last one was deleted, until an empty one.
    while (transfer.Current() == SelectionTransfer::State::AwaitingPiece) {
        if (!x.WaitFor(newValue, timeout))
            return {x.Broken() ? Outcome::Unavailable : Outcome::NoAnswer, {}};
        auto piece = x.TakeProperty(window.Id());
        if (!piece)
            return {Outcome::Unavailable, {}};
        transfer.Received(piece->first, piece->second);
    }
    if (transfer.Current() == SelectionTransfer::State::Refused)
        return {Outcome::Refused, {}};
    return {Outcome::Text, transfer.Text()};
}

} // namespace trindle::platform
