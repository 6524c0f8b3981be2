// A file opened into a pane reads the same whichever way it goes in: a UTF-8 file whose bytes are
// all well-formed is stored from its bytes, any other is decoded first, and both give the pane the
// text, bytes, display breaks and positions of the decoded text stored as before.
#include "encoding/icu_code_page_converter.h"
#include "file_access.h"
#include "files/file_error.h"
#include "files/text_file_loader.h"
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using trindle::files::FileError;
using trindle::files::TextFileLoader;
using trindle::platform::ExactTextEdit;
using trindle::platform::IcuCodePageConverter;
using trindle::platform::ScintillaOf;

namespace {

// Reads the bytes the editor really holds, not its text converted back. The pointer is good only
// until the document changes, so the bytes are copied at once, by length, because the text may
// contain NULs.
QByteArray DocumentBytes(ExactTextEdit& pane) {
    QsciScintillaBase& editor = ScintillaOf(pane);
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* bytes =
        reinterpret_cast<const char*>(editor.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return QByteArray(bytes, length);
}

// `count` copies of `piece`.
QByteArray Repeated(const QByteArray& piece, qsizetype count) {
    QByteArray out;
    out.reserve(piece.size() * count);
    for (qsizetype i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Over 8 MB, so that the bytes are checked in several pieces, whose starts fall inside characters
// of two, three and four bytes.
QByteArray Large() { return Repeated("a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80\r\n"_ba, 700'000); }

} // namespace

class TestOpenIntoPane : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    const IcuCodePageConverter utf8_{"UTF-8"};

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void sameAsDecoded_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Whether the loader is expected to hand over the file's own bytes (true) or decoded text
        // (false).
        QTest::addColumn<bool>("asBytes");
        // 1500 pieces of 11 bytes make 16500 bytes, or 9000 UTF-16 units, without a line end.
        const QByteArray longLine = Repeated("ab\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80"_ba, 1500);
        QTest::newRow("line ends of every kind") << "a\r\nb\rc\nd\r\n\r\n\n\r"_ba << true;
        // The literal is split because a, b and c are hex digits: written in one, they would be
        // read as part of the last escape. The mark itself must stay in the text.
        QTest::newRow("leading mark") << "\xEF\xBB\xBF"
                                         "abc\r\n"_ba
                                      << true;
        QTest::newRow("mark alone, twice") << "\xEF\xBB\xBF\xEF\xBB\xBF"_ba << true;
        // All of these are well-formed UTF-8. A U+FFFD that really is in the file must not be
        // taken for the sign of a decoding error.
        QTest::newRow("NUL, U+FFFD, U+FFFE, U+FFFF, U+10FFFF")
            << "a\0b\xEF\xBF\xBD\xEF\xBF\xBE\xEF\xBF\xBF\xF4\x8F\xBF\xBF"_ba << true;
        QTest::newRow("Japanese and emoji") << "日本語\r\n😀テキスト"_ba << true;
        QTest::newRow("long line with CR LF") << longLine + "\r\nend\r"_ba + longLine << true;
        QTest::newRow("large") << Large() << true;
        QTest::newRow("lone continuation") << "a\x80z"_ba << false;
        QTest::newRow("overlong two bytes") << "\xC0\x80\xC1\xBF"_ba << false;
        QTest::newRow("overlong three bytes") << "\xE0\x80\x80\xE0\x9F\xBF"_ba << false;
        QTest::newRow("overlong four bytes") << "\xF0\x8F\xBF\xBF"_ba << false;
        // ED A0 80 and ED BF BF would be U+D800 and U+DFFF, which UTF-8 does not allow.
        QTest::newRow("surrogates") << "\xED\xA0\x80\xED\xBF\xBF"_ba << false;
        // F4 90 80 80 would be U+110000, one past the last code point, and bytes from F5 up never
        // occur in UTF-8.
        QTest::newRow("above U+10FFFF") << "\xF4\x90\x80\x80\xF5\x80\x80\x80\xFF"_ba << false;
        QTest::newRow("cut short inside") << "\xE3\x81z\xF0\x9F\x98"_ba << false;
        QTest::newRow("cut short at the end") << "ab\xE3\x81"_ba << false;
        QTest::newRow("invalid after a mark") << "\xEF\xBB\xBF\xFE"_ba << false;
        QTest::newRow("long line, one bad byte") << longLine + "\xC3"_ba + longLine << false;
        QTest::newRow("large, bad at a piece's end") << Large() + "\xE3\x81"_ba << false;
        QByteArray middle = Large();
        // The text is 700,000 pieces of 12 bytes, so the middle is byte 4,200,000, the start of a
        // piece. An "a" is replaced, and the characters around it stay whole.
        middle[middle.size() / 2] = '\xFF';
        QTest::newRow("large, bad in the middle") << middle << false;
    }
    void sameAsDecoded() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, asBytes);
        const QString path = dir_.filePath(u"file.txt"_s);
        QVERIFY(trindle::testing::WriteBytes(path, bytes));
        const TextFileLoader loader(utf8_);

        // This pane is the reference: it gets the decoded text whatever the bytes look like.
        ExactTextEdit decoded;
        const std::optional<QString> text = loader.Load(path);
        QVERIFY(text);
        decoded.StoreText(*text);

        ExactTextEdit pane;
        // Stored before the spy is attached, so it is not counted below, and it gives the undo at
        // the end a text to return to.
        pane.StoreText(u"before"_s);
        QSignalSpy changed(&pane, &ExactTextEdit::changed);
        const std::optional<TextFileLoader::Loaded> loaded = loader.LoadForPane(path);
        QVERIFY(loaded);
        QCOMPARE(loaded->utf8.has_value(), asBytes);
        if (loaded->utf8) {
            QCOMPARE(loaded->utf8->Units(), text->size());
            pane.StoreUtf8(*loaded->utf8);
        } else {
            QCOMPARE(loaded->text, *text);
            pane.StoreText(loaded->text);
        }
        QCOMPARE(changed.count(), 1);

        QCOMPARE(DocumentBytes(pane), DocumentBytes(decoded));
        QCOMPARE(pane.TextLength(), decoded.TextLength());
        QCOMPARE(pane.CountChars(), decoded.CountChars());
        QCOMPARE(pane.LineCount(), decoded.LineCount());
        QVERIFY(pane.Text() == *text);
        // The positions are not fitted to each text: two marks alone make two units, so 3 lies
        // past the end, and others may fall inside a character. What counts is that both panes
        // answer alike.
        for (const qint32 at : {0, 1, 3, decoded.TextLength() / 2, decoded.TextLength() - 1}) {
            pane.SetSelection(at, 7);
            decoded.SetSelection(at, 7);
            QCOMPARE(pane.SelStart(), decoded.SelStart());
            QCOMPARE(pane.SelText(), decoded.SelText());
        }
        // A small store is one undo step back to the text before.
        if (text->size() < 100'000) {
            pane.undo();
            QCOMPARE(pane.Text(), u"before"_s);
        }
    }

    // The longest text allowed counts UTF-16 units, a character of four bytes as two.
    void longestText() {
        const QString path = dir_.filePath(u"emoji.txt"_s);
        QVERIFY(trindle::testing::WriteBytes(path, "a\xF0\x9F\x98\x80"_ba));
        // One letter and one emoji are 5 bytes but 1 + 2 = 3 units, so a limit of 3 lets the file
        // in and a limit of 2 refuses it.
        QVERIFY(TextFileLoader(utf8_, {}, 3).LoadForPane(path)->utf8);
        QVERIFY_THROWS_EXCEPTION(FileError, TextFileLoader(utf8_, {}, 2).LoadForPane(path));
    }

    // Another code page is always decoded, however its bytes look.
    void otherCodePageDecoded() {
        const QString path = dir_.filePath(u"ascii.txt"_s);
        QVERIFY(trindle::testing::WriteBytes(path, "plain"_ba));
        // The word has the same bytes in this code page as in UTF-8, so only the loader's
        // converter can decide that it is decoded.
        const IcuCodePageConverter sjis{"windows-31j"};
        const std::optional<TextFileLoader::Loaded> loaded = TextFileLoader(sjis).LoadForPane(path);
        QVERIFY(loaded && !loaded->utf8);
        QCOMPARE(loaded->text, u"plain"_s);
    }
};

QTEST_MAIN(TestOpenIntoPane)
#include "test_open_into_pane.moc"
