// Reading another program's X selection as UTF-8, apart from the X server: the owner's answer, a
// refusal, and a large text that arrives in pieces and is decoded only once it is whole.
#include "platform/selection_transfer.h"

#include <QTest>
#include <QtEndian>

#include <vector>

using namespace Qt::Literals::StringLiterals;
using trindle::platform::SelectionTransfer;
using State = SelectionTransfer::State;

namespace {

// This number and kIncr are handed to the transfer's constructor; kString and kNone are not, and
// an answer of either type must end in Refused.
constexpr std::uint32_t kUtf8 = 301;
constexpr std::uint32_t kIncr = 302;
constexpr std::uint32_t kString = 31; // the Latin-1 STRING type
constexpr std::uint32_t kNone = 0;    // no property at all

// The body of a kIncr answer: the size as four bytes in the machine's own order, so 9 gives 09 00
// 00 00 on a little-endian one. The array gets its full length first because qToUnaligned writes
// straight into it.
QByteArray Announcement(std::uint32_t size) {
    QByteArray value(4, '\0');
    qToUnaligned(size, value.data());
    return value;
}

// One property as read. Empty kUtf8 bytes mean two things: as the first answer they are a whole,
// empty text; after an announcement they end the pieces.
struct Piece {
    std::uint32_t type;
    QByteArray bytes;
};

} // namespace

// The macro needs global scope, so it comes after the unnamed namespace that holds Piece.
Q_DECLARE_METATYPE(std::vector<Piece>)
Q_DECLARE_METATYPE(SelectionTransfer::State)

class TestSelectionTransfer : public QObject {
    Q_OBJECT
private slots:
    // Each row: the properties read one after the other (the owner's answer first), the state
    // after the last one and the text it gives.
    void transfers_data() {
        QTest::addColumn<std::vector<Piece>>("pieces");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("text");
        // U+FEFF in UTF-8. QString::fromUtf8 drops a leading one, so plain decoding would fail the
        // next row.
        const QByteArray mark = "\xEF\xBB\xBF";
        QTest::newRow("a leading mark is kept")
            << std::vector<Piece>{{kUtf8, mark + "X"}} << State::Done << u"\uFEFFX"_s;
        // The literal is split because \xFFb would be read as one hex escape.
        QTest::newRow("invalid bytes read as U+FFFD") << std::vector<Piece>{{kUtf8, "a\xFF"
                                                                                    "b"}}
                                                      << State::Done << u"a\uFFFDb"_s;
        // The explicit length 4 keeps both NULs; from the bare literal the array would end after
        // "a".
        QTest::newRow("NUL bytes, a trailing one too, are characters")
            << std::vector<Piece>{{kUtf8, QByteArray("a\0b\0", 4)}} << State::Done << u"a\0b\0"_s;
        QTest::newRow("an empty text") << std::vector<Piece>{{kUtf8, {}}} << State::Done << QString();
        QTest::newRow("another type is not UTF-8")
            << std::vector<Piece>{{kString, "abc"}} << State::Refused << QString();
        // The text is as empty as in the row for an empty text; only the state tells the two
        // apart.
        QTest::newRow("an answer without its property")
            << std::vector<Piece>{{kNone, {}}} << State::Refused << QString();
        // The pieces split the mark and a three-byte character; each piece alone would not decode.
        QTest::newRow("pieces split characters") << std::vector<Piece>{{kIncr, Announcement(9)},
                                                                       {kUtf8, "\xEF"},
                                                                       {kUtf8, "\xBB\xBF"
                                                                               "a\xE6"},
                                                                       {kUtf8, "\x97\xA5\xEF\xBB\xBF"},
                                                                       {kUtf8, {}}}
                                                 << State::Done << u"\uFEFFa日\uFEFF"_s;
        // Four of the eight announced bytes are in, yet Text() gives nothing rather than "abcd":
        // only the empty piece completes the text.
        QTest::newRow("no text before the empty piece")
            << std::vector<Piece>{{kIncr, Announcement(8)}, {kUtf8, "ab"}, {kUtf8, "cd"}}
            << State::AwaitingPiece << QString();
        QTest::newRow("a large text with no pieces is empty")
            << std::vector<Piece>{{kIncr, Announcement(0)}, {kUtf8, {}}} << State::Done << QString();
        // One byte cannot hold the size, but the type alone is enough to start the pieces.
        QTest::newRow("an announcement too short to give a size")
            << std::vector<Piece>{{kIncr, "\x01"}, {kUtf8, "xy"}, {kUtf8, {}}} << State::Done << u"xy"_s;
        // The size given is one byte short of 4 GiB and the text is a single byte, so memory must
        // not be set aside on the announcement's word.
        QTest::newRow("an announced size past all reason is only a hint")
            << std::vector<Piece>{{kIncr, Announcement(0xFFFFFFFF)}, {kUtf8, "z"}, {kUtf8, {}}} << State::Done
            << u"z"_s;
        // The first answer is already a whole text; the second neither replaces it nor is
        // appended.
        QTest::newRow("nothing counts after the end")
            << std::vector<Piece>{{kUtf8, "one"}, {kUtf8, "two"}} << State::Done << u"one"_s;
    }
    void transfers() {
        QFETCH(std::vector<Piece>, pieces);
        QFETCH(State, state);
        QFETCH(QString, text);
        SelectionTransfer transfer(kUtf8, kIncr);
        QCOMPARE(transfer.Current(), State::AwaitingAnswer);
        for (const Piece& piece : pieces)
            transfer.Received(piece.type, piece.bytes);
        QCOMPARE(transfer.Current(), state);
        // Compared in every state: a refused or unfinished transfer has to give an empty text.
        QCOMPARE(transfer.Text(), text);
    }

    void refusalEndsTheRead() {
        SelectionTransfer transfer(kUtf8, kIncr);
        transfer.Refuse();
        QCOMPARE(transfer.Current(), State::Refused);
        // This answer would lead to Done had it come before the refusal.
        transfer.Received(kUtf8, "late");
        QCOMPARE(transfer.Current(), State::Refused);
        QCOMPARE(transfer.Text(), QString());
    }
};

// No application object is made: the transfer is fed numbers and bytes directly and needs neither
// an event loop nor a display.
QTEST_APPLESS_MAIN(TestSelectionTransfer)
#include "test_selection_transfer.moc"
