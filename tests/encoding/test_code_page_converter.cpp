/*
 * Checks the ICU converter in both directions against fixed results: bytes to text through ToText,
 * text to bytes through FromText. Table slots supply a code page, an input and the expected
 * output, ending with the shared rows run as windows-31j, and the matching test builds a new
 * converter for each row. Larger tests generate their input instead: the whole user-defined area,
 * output handed to a callback in several pieces, and more than 2^30 units, for which ZeroPages
 * lends the memory. An unknown code page and a text over the limit must both end in CodePageError.
 */
#include "code_page_cases.h"
#include "encoding/icu_code_page_converter.h"

#include <QTest>

#include <cstring>
#include <sys/mman.h>

using trindle::platform::CodePageError;
using trindle::platform::IcuCodePageConverter;
using trindle::tests::Hex;

namespace {

// A large stretch of zero bytes that costs memory only where it is written to: every page it is
// not is the kernel's zero page.
class ZeroPages {
public:
    // A failed mmap leaves MAP_FAILED here, which is not a null pointer, so callers check valid()
    // before they use data().
    explicit ZeroPages(qsizetype bytes)
        : size_(bytes), data_(::mmap(nullptr, std::size_t(bytes), PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
    ~ZeroPages() {
        if (data_ != MAP_FAILED)
            ::munmap(data_, std::size_t(size_));
    }
    bool valid() const { return data_ != MAP_FAILED; }
    // Const, yet the bytes are writable: the large test plants characters through a const object.
    char* data() const { return static_cast<char*>(data_); }

private:
    qsizetype size_;
    void* data_;
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot named X_data only fills the table
// from which X takes its rows.
class TestCodePageConverter : public QObject {
    Q_OBJECT
private slots:
    void decodes_data() {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sjis single-byte katakana") << QByteArray("windows-31j") << Hex("b1dd") << u"ｱﾝ"_s;
        QTest::newRow("sjis backslash and tilde stay ASCII")
            << QByteArray("windows-31j") << Hex("5c7e") << u"\\~"_s;
        QTest::newRow("sjis wave dash and minus as Windows reads them")
            << QByteArray("windows-31j") << Hex("8160817c8161") << u"\uFF5E\uFF0D\u2225"_s;
        QTest::newRow("sjis NEC and IBM extensions")
            << QByteArray("windows-31j") << Hex("8740fa40ed40") << u"\u2460\u2170\u7E8A"_s;
        // The first and last code of the area: 10 lead bytes times 188 trail bytes are 1880
        // characters, so U+E000 is followed up to U+E757.
        QTest::newRow("sjis user-defined area, first and last")
            << QByteArray("windows-31j") << Hex("f040f9fc") << u"\uE000\uE757"_s;
        QTest::newRow("sjis undefined single bytes")
            << QByteArray("windows-31j") << Hex("80a0fdfeff") << u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"_s;
        QTest::newRow("utf-8 byte order mark is a character")
            << QByteArray("UTF-8") << Hex("efbbbf41") << u"\uFEFFA"_s;
        QTest::newRow("utf-8 supplementary character")
            << QByteArray("UTF-8") << Hex("f09f9880") << u"\U0001F600"_s;
        // FF stands alone as one U+FFFD, but C0 AF gives two: C0 can never begin a UTF-8 sequence,
        // so AF is judged afresh.
        QTest::newRow("utf-8 invalid bytes")
            << QByteArray("UTF-8") << Hex("41ff42c0af43") << u"A\uFFFDB\uFFFD\uFFFDC"_s;
        // After ED, A0 is not a valid second byte, so the three bytes do not form one bad sequence
        // but count one by one.
        QTest::newRow("utf-8 encoded surrogate")
            << QByteArray("UTF-8") << Hex("eda080") << u"\uFFFD\uFFFD\uFFFD"_s;
        // E3 81 is a valid beginning that lacks its third byte, hence one U+FFFD for both bytes.
        QTest::newRow("utf-8 cut off at the end") << QByteArray("UTF-8") << Hex("41e381") << u"A\uFFFD"_s;
        trindle::tests::AddCommonDecodeRows("windows-31j");
    }
    void decodes() {
        QFETCH(QByteArray, codePage);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(IcuCodePageConverter(codePage).ToText(bytes), expected);
    }

    void encodes_data() {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("sjis user-defined area")
            << QByteArray("windows-31j") << u"\uE000\uE757"_s << Hex("f040f9fc");
        // The emoji is two UTF-16 units but one character, so it gives a single "?", and four
        // characters give four.
        QTest::newRow("sjis unmappable characters become ?")
            << QByteArray("windows-31j") << u"a\u00A5\u00E9\U0001F600한b"_s << QByteArray("a????b");
        QTest::newRow("sjis byte order mark cannot be held")
            << QByteArray("windows-31j") << u"\uFEFFa"_s << QByteArray("?a");
        QTest::newRow("sjis invisible characters are not dropped")
            << QByteArray("windows-31j") << u"a\u200B\u00ADb"_s << QByteArray("a??b");
        QTest::newRow("utf-8 byte order mark written back")
            << QByteArray("UTF-8") << u"\uFEFFA\r"_s << Hex("efbbbf410d");
        // The literal is split because a hex escape takes every hex digit after it: unsplit, the
        // "b" would become part of the number.
        QTest::newRow("utf-8 lone surrogates become ?") << QByteArray("UTF-8")
                                                        << QStringView(u"a\xD800"
                                                                       u"b\xDC00")
                                                               .toString()
                                                        << QByteArray("a?b?");
        QTest::newRow("utf-8 lone high surrogate at the end")
            << QByteArray("UTF-8") << QStringView(u"a\xD83D").toString() << QByteArray("a?");
        trindle::tests::AddCommonEncodeRows("windows-31j");
    }
    void encodes() {
        QFETCH(QByteArray, codePage);
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(IcuCodePageConverter(codePage).FromText(text), expected);
    }

    // The whole user-defined area maps one to one, both ways, in the Windows order.
    void sjisUserDefinedAreaWhole() {
        QByteArray bytes;
        QString text;
        char16_t unit = 0xE000;
        for (int lead = 0xF0; lead <= 0xF9; ++lead) {
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                // 7F is not a trail byte in Shift_JIS; without this skip each later character
                // would be paired with the wrong code.
                if (trail == 0x7F)
                    continue;
                bytes.append(char(lead)).append(char(trail));
                text.append(QChar(unit++));
            }
        }
        // Guards the loops themselves: 0xE000 plus 10 * 188 (0x758) is 0xE758, one past the last
        // character.
        QCOMPARE(unit, char16_t(0xE758));
        const IcuCodePageConverter sjis("windows-31j");
        QCOMPARE(sjis.ToText(bytes), text);
        QCOMPARE(sjis.FromText(text), bytes);
    }

    // A text larger than one output piece comes out whole, whatever character a piece ends on.
    void encodesAcrossPieces() {
        QString text;
        // Mixing four-byte and three-byte characters keeps the output from falling into one even
        // step.
        for (int i = 0; i < 400000; ++i)
            text += (i % 3 == 0) ? u"\U0001F600"_s : u"あ"_s;
        const IcuCodePageConverter utf8("UTF-8");
        qsizetype pieces = 0;
        QByteArray joined;
        utf8.FromText(text, [&](QByteArrayView piece) {
            ++pieces;
            joined.append(piece);
        });
        // With a single piece the comparison below would say nothing about the borders between
        // pieces.
        QVERIFY(pieces > 1);
        QCOMPARE(joined, text.toUtf8());
        QCOMPARE(utf8.ToText(joined), text);
    }

    void refusesTextOverTheLimit_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<bool>("fits");
        trindle::tests::AddCommonLimitRows();
        // The limit counts UTF-16 units, not characters: "A" and one emoji are two characters but
        // 1 + 2 = 3 units, over the limit of 2.
        QTest::newRow("surrogate pair over") << Hex("41f09f9880") << qsizetype(2) << false;
    }
    void refusesTextOverTheLimit() {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, limit);
        QFETCH(bool, fits);
        // The table has no code page column, so the first byte chooses: the shared rows begin with
        // "a" or 82 and go to windows-31j, while a row meant for UTF-8 must begin with "A" (41).
        const IcuCodePageConverter converter(bytes.startsWith('A') ? "UTF-8" : "windows-31j");
        QCOMPARE(trindle::tests::RefusesOverLimit(converter, bytes, limit), !fits);
    }

    // Texts and files beyond what ICU converts in one call (2^30 units, 2^31 bytes) still convert
    // whole, as long as the text stays within the 32-bit limit. They go through ICU in stretches of
    // 2^28; a character across the border of two stretches comes through whole.
    void convertsMoreThanOneIcuCallTakes() {
        const qsizetype stretch = qsizetype(1) << 28;
        const qsizetype units = (qsizetype(1) << 30) + 8;
        // Sized for the encoding half, which needs two bytes for each unit; the decoding half
        // reads only the front of it.
        const ZeroPages zeros(units * 2);
        QVERIFY(zeros.valid());

        // Decoding: 2^30 + 8 bytes of UTF-32 give a quarter as many NUL units.
        QString text = IcuCodePageConverter("UTF-32LE").ToText(QByteArrayView(zeros.data(), units));
        QCOMPARE(text.size(), units / 4);
        QCOMPARE(text.count(QChar(0)), units / 4);
        // Frees about half a gigabyte (2^28 + 2 units of two bytes) before the next text is built.
        text.clear();
        text.squeeze();

        // A UTF-8 character whose three bytes lie in two stretches.
        std::memcpy(zeros.data() + stretch - 1, "\xE3\x81\x82", 3);
        // The first byte of the character ends stretch one and the other two begin stretch two.
        // The input is stretch - 1 NULs and one character, so the text has exactly `stretch`
        // units.
        text = IcuCodePageConverter("UTF-8").ToText(QByteArrayView(zeros.data(), stretch + 2));
        QCOMPARE(text.size(), stretch);
        QCOMPARE(text[stretch - 1], QChar(u'あ'));
        QCOMPARE(text.count(QChar(0)), stretch - 1);
        text.clear();
        text.squeeze();
        // The same memory is read as UTF-16 next, where leftover bytes would turn up as extra
        // characters.
        std::memset(zeros.data() + stretch - 1, 0, 3);

        // Encoding: 2^30 + 8 units, NULs and a surrogate pair across two stretches.
        auto* units16 = reinterpret_cast<char16_t*>(zeros.data());
        // The high surrogate is the last unit of the first stretch and the low one the first unit
        // of the second; together they are U+1F600.
        units16[stretch - 1] = 0xD83D;
        units16[stretch] = 0xDE00;
        qsizetype written = 0;
        QByteArray nonZero;
        // Only a count and the nonzero bytes are kept, so the output of over 2^30 bytes is never
        // gathered in one array.
        IcuCodePageConverter("UTF-8").FromText(QStringView(units16, units), [&](QByteArrayView bytes) {
            written += bytes.size();
            for (char byte : bytes) {
                if (byte != 0)
                    nonZero.append(byte);
            }
        });
        // The units - 2 NULs take one byte each and the pair takes four: units - 2 + 4 = units +
        // 2.
        QCOMPARE(written, units + 2);
        QCOMPARE(nonZero, Hex("f09f9880"));
    }

    void unknownCodePageIsRefused() {
        // The constructor itself must throw; no conversion is attempted.
        QVERIFY_THROWS_EXCEPTION(CodePageError, IcuCodePageConverter("no-such-code-page"));
    }
};

// The test class is declared in a source file, so the moc output for its Q_OBJECT has to be
// included after it.
QTEST_APPLESS_MAIN(TestCodePageConverter)
#include "test_code_page_converter.moc"
