// The X selection read over Trindle's own connection, against owners played by the test on a
// connection of their own, each on its own thread (the read waits on the X server, as an owner
// must answer while it waits): owners that refuse, answer in a type that is not UTF-8, never
// answer, stop in the middle of a large text, or answer a read that has already given up.
#include "platform/xcb_selection_reader.h"

#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using trindle::platform::XcbSelectionReader;
using Outcome = XcbSelectionReader::Outcome;

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

enum class Owner {
    Refuses,        // answers with no property
    AnswersString,  // gives the text as STRING, not UTF8_STRING
    NeverAnswers,   // takes the selection and reads no request
    StallsInPieces, // announces a large text (INCR) and sends no piece
    AnswersLate,    // answers each request only once the next one has come, oldest first
};

// Takes the clipboard on a connection of its own and answers its requests as `behaviour` says.
class FakeOwner {
public:
    explicit FakeOwner(Owner behaviour) : behaviour_(behaviour), c_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = Atom(c_, "CLIPBOARD");
        utf8_ = Atom(c_, "UTF8_STRING");
        incr_ = Atom(c_, "INCR");
        xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr);
        owns_ = owner && owner->owner == window_;
        std::free(owner);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeOwner() {
        stop_ = true;
        thread_.join();
        xcb_disconnect(c_);
    }
    bool Owns() const { return owns_; }
    int Requests() const { return requests_; }

private:
    void Serve() {
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        while (!stop_) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST)
                    Handle(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                std::free(event);
            }
            xcb_flush(c_);
            ::poll(&fd, 1, 20);
        }
    }

    void Notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        char event[32] = {};
        std::memcpy(event, &notify, sizeof notify);
        xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event);
    }

    void Put(const xcb_selection_request_event_t& request, const QByteArray& text) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, utf8_, 8,
                            std::uint32_t(text.size()), text.constData());
        Notify(request, request.property);
    }

    void Handle(const xcb_selection_request_event_t& request) {
        ++requests_;
        switch (behaviour_) {
        case Owner::Refuses:
            Notify(request, XCB_ATOM_NONE);
            break;
        case Owner::AnswersString:
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                XCB_ATOM_STRING, 8, 3, "abc");
            Notify(request, request.property);
            break;
        case Owner::NeverAnswers:
            break;
        case Owner::StallsInPieces: {
            const std::uint32_t size = 100'000'000;
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, incr_, 32, 1,
                                &size);
            Notify(request, request.property);
            break;
        }
        case Owner::AnswersLate:
            if (!pending_.empty()) {
                for (const xcb_selection_request_event_t& earlier : pending_)
                    Put(earlier, QByteArrayLiteral("\xEF\xBB\xBF"
                                                   "old"));
                pending_.clear();
                Put(request, QByteArrayLiteral("\xEF\xBB\xBF"
                                               "new"));
            } else {
                pending_.push_back(request);
            }
            break;
        }
        xcb_flush(c_);
    }

    Owner behaviour_;
    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
    xcb_atom_t incr_ = XCB_ATOM_NONE;
    bool owns_ = false;
    std::atomic<bool> stop_ = false;
    std::atomic<int> requests_ = 0;
    std::vector<xcb_selection_request_event_t> pending_;
    std::thread thread_;
};

} // namespace

Q_DECLARE_METATYPE(Owner)
Q_DECLARE_METATYPE(Outcome)

class TestXcbSelectionReader : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (QGuiApplication::platformName() != u"xcb" &&
            !QByteArray(QTest::currentTestFunction()).startsWith("application")) {
            QSKIP("needs an X server");
        }
    }

    // The application reads through its own connection on X alone; elsewhere Qt's clipboard stays.
    void applicationReaderOnXAlone() {
        QCOMPARE(XcbSelectionReader::ForApplication() != nullptr, QGuiApplication::platformName() == u"xcb");
    }

    void owners_data() {
        QTest::addColumn<Owner>("owner");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("refuses") << Owner::Refuses << Outcome::Refused;
        QTest::newRow("answers in STRING") << Owner::AnswersString << Outcome::Refused;
        QTest::newRow("never answers") << Owner::NeverAnswers << Outcome::NoAnswer;
        QTest::newRow("stops in the middle of a large text") << Owner::StallsInPieces << Outcome::NoAnswer;
    }
    void owners() {
        QFETCH(Owner, owner);
        QFETCH(Outcome, outcome);
        FakeOwner fake(owner);
        QVERIFY(fake.Owns());
        XcbSelectionReader reader(nullptr);
        const auto began = std::chrono::steady_clock::now();
        const XcbSelectionReader::Result read = reader.Read(XcbSelectionReader::Selection::Clipboard, 300ms);
        const auto took = std::chrono::steady_clock::now() - began;
        QCOMPARE(read.outcome, outcome);
        QCOMPARE(read.text, QString());
        // One timeout at most for each step that waits: the answer, then (in pieces) the next piece.
        QVERIFY2(took < 1500ms, qPrintable(u"took %1 ms"_s.arg(
                                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count())));
        if (outcome == Outcome::NoAnswer)
            QVERIFY(took >= 300ms);
    }

    void noOwnerIsARefusal() {
        XcbSelectionReader reader(nullptr);
        // PRIMARY: nobody in this test takes it.
        const XcbSelectionReader::Result read = reader.Read(XcbSelectionReader::Selection::Primary, 2s);
        QCOMPARE(read.outcome, Outcome::Refused);
    }

    // The answer to a read that gave up arrives while the next read waits: it must not be taken for
    // the next one's.
    void aLateAnswerIsNotTheNextReadsText() {
        FakeOwner fake(Owner::AnswersLate);
        QVERIFY(fake.Owns());
        XcbSelectionReader reader(nullptr);
        QCOMPARE(reader.Read(XcbSelectionReader::Selection::Clipboard, 200ms).outcome, Outcome::NoAnswer);
        const XcbSelectionReader::Result read = reader.Read(XcbSelectionReader::Selection::Clipboard, 3s);
        QCOMPARE(read.outcome, Outcome::Text);
        QCOMPARE(read.text, u"\uFEFFnew"_s);
        QCOMPARE(fake.Requests(), 2);
    }

    void noDisplayIsUnavailable() {
        XcbSelectionReader reader(":4711");
        QCOMPARE(reader.Read(XcbSelectionReader::Selection::Clipboard, 200ms).outcome, Outcome::Unavailable);
    }
};

QTEST_MAIN(TestXcbSelectionReader)
#include "test_xcb_selection_reader.moc"
