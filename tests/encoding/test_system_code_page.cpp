// The system code page converts exactly as the C library does: checked against iconv itself, code
// by code, in whatever locale the test runs (C.UTF-8 in the ordinary run; ja_JP.SJIS and
// ja_JP.EUC-JP under the tests that build those locales), and for every code set that Debian's
// locales use. A Shift_JIS locale reads and writes Windows-31J (the C library's CP932), and writes
// every character that the C library's SHIFT_JIS can hold as SHIFT_JIS writes it.
#include "code_page_cases.h"
#include "encoding/iconv_code_page_converter.h"
#include "encoding/system_code_page.h"

#include <QStringList>
#include <QTest>

#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <optional>

using trindle::platform::CodePageConverter;
using trindle::platform::CodePageError;
using trindle::platform::IconvCodePageConverter;
using trindle::tests::Hex;

namespace {

// The C library's own conversion of one short piece, through UTF-8 (another path through iconv
// than the converter's): std::nullopt when it cannot convert all of it.
std::optional<QByteArray> Iconv(const char* to, const char* from, QByteArrayView input) {
    const iconv_t cd = ::iconv_open(to, from);
    if (cd == iconv_t(-1))
        return std::nullopt;
    char out[64];
    char* source = const_cast<char*>(input.data());
    std::size_t sourceLeft = std::size_t(input.size());
    char* target = out;
    std::size_t targetLeft = sizeof out;
    const bool done = ::iconv(cd, &source, &sourceLeft, &target, &targetLeft) != std::size_t(-1) &&
                      ::iconv(cd, nullptr, nullptr, &target, &targetLeft) != std::size_t(-1);
    ::iconv_close(cd);
    if (!done)
        return std::nullopt;
    return QByteArray(out, target - out);
}

std::optional<QString> SystemDecodes(const char* codeSet, QByteArrayView bytes) {
    const auto utf8 = Iconv("UTF-8", codeSet, bytes);
    return utf8 ? std::optional<QString>(QString::fromUtf8(*utf8)) : std::nullopt;
}

QByteArray SystemEncodes(const char* codeSet, const QString& character) {
    return Iconv(codeSet, "UTF-8", character.toUtf8()).value_or("?");
}

// A memo written on Japanese Windows: NEC special characters, a Roman numeral, circled numbers,
// the Windows forms of the wave dash, minus and parallel, IBM extension kanji; and its bytes.
QString Windows31JMemo() { return u"株式会社㈱ 第Ⅲ章 ①②③ ～－∥ 纊髙﨑"_s; }
constexpr char Windows31JMemoBytes[] = "8a948eae89ef8ed0878a2091e687568fcd20874087418742208160817c8161"
                                       "20fa5cfbfcfab1";

QString Shown(const QString& text) {
    QStringList codes;
    for (QChar unit : text)
        codes << QString::number(unit.unicode(), 16);
    return codes.join(u' ');
}

// Collects the first differences, for one readable failure instead of thousands.
class Differences {
public:
    void Add(const QString& what) {
        if (++count_ <= 8)
            shown_ << what;
    }
    bool None() const { return count_ == 0; }
    QByteArray Report() const {
        return (QString::number(count_) + u" differ: "_s + shown_.join(u"; ")).toUtf8();
    }

private:
    int count_ = 0;
    QStringList shown_;
};

// Every single byte, every pair of bytes from a lead byte of 0x80 or above, and for EUC-JP every
// three-byte JIS X 0212 code: what the C library decodes must come out the same, and what it
// cannot must come out with U+FFFD. Then all the decodable pairs at once.
void CompareDecoding(const CodePageConverter& converter, const QByteArray& codeSet) {
    QList<QByteArray> codes;
    for (int first = 0; first < 256; ++first) {
        codes << QByteArray(1, char(first));
        if (first >= 0x80) {
            for (int second = 0; second < 256; ++second)
                codes << (QByteArray(1, char(first)) + char(second));
        }
    }
    if (codeSet == "EUC-JP") {
        for (int second = 0xA1; second <= 0xFE; ++second) {
            for (int third = 0xA1; third <= 0xFE; ++third)
                codes << (QByteArray("\x8F") + char(second) + char(third));
        }
    }
    Differences differences;
    QByteArray joinedBytes;
    QString joinedText;
    for (const QByteArray& code : codes) {
        const std::optional<QString> system = SystemDecodes(codeSet.constData(), code);
        const QString ours = converter.ToText(code);
        if (system ? ours != *system : !ours.contains(QChar(0xFFFD)))
            differences.Add(QString::fromLatin1(code.toHex()) + u" → "_s + Shown(ours) + u", the system: "_s +
                            (system ? Shown(*system) : u"cannot decode"_s));
        if (system && code.size() > 1) {
            joinedBytes += code;
            joinedText += *system;
        }
    }
    QVERIFY2(differences.None(), differences.Report().constData());
    QVERIFY(converter.ToText(joinedBytes) == joinedText);
}

// Every character of the Basic Multilingual Plane and a few beyond: what the C library encodes
// must come out as it writes it, and what it cannot as "?". Then all of them in one text.
void CompareEncoding(const CodePageConverter& converter, const QByteArray& codeSet, bool whole = true) {
    QList<char32_t> characters;
    for (char32_t code = 0; code < 0x10000; ++code) {
        if (!QChar::isSurrogate(code))
            characters << code;
    }
    characters << 0x10000 << 0x20000 << 0x2A6D6 << 0x1F600 << 0x10FFFF;
    Differences differences;
    QString joinedText;
    QByteArray joinedBytes;
    for (char32_t code : characters) {
        const QString character = QString::fromUcs4(&code, 1);
        const QByteArray system = SystemEncodes(codeSet.constData(), character);
        const QByteArray ours = converter.FromText(character);
        if (ours != system)
            differences.Add(u"U+"_s + QString::number(code, 16) + u" → "_s +
                            QString::fromLatin1(ours.toHex()) + u", the system: "_s +
                            QString::fromLatin1(system.toHex()));
        joinedText += character;
        joinedBytes += system;
    }
    QVERIFY2(differences.None(), differences.Report().constData());
    // Twice over, so that every character comes again after its first time.
    if (whole)
        QVERIFY(converter.FromText(QString(joinedText + joinedText)) == joinedBytes + joinedBytes);
}

// Every character of the Basic Multilingual Plane that the C library's `codeSet` can encode comes
// out as it writes it.
void CompareEncodingWhereHeld(const CodePageConverter& converter, const QByteArray& codeSet) {
    Differences differences;
    for (char32_t code = 0; code < 0x10000; ++code) {
        if (QChar::isSurrogate(code))
            continue;
        const QString character = QString::fromUcs4(&code, 1);
        const std::optional<QByteArray> system = Iconv(codeSet.constData(), "UTF-8", character.toUtf8());
        if (!system)
            continue;
        const QByteArray ours = converter.FromText(character);
        if (ours != *system)
            differences.Add(u"U+"_s + QString::number(code, 16) + u" → "_s +
                            QString::fromLatin1(ours.toHex()) + u", "_s + QString::fromLatin1(codeSet) +
                            u": "_s + QString::fromLatin1(system->toHex()));
    }
    QVERIFY2(differences.None(), differences.Report().constData());
}

// Every single byte and every pair from a lead byte of 0x80 or above that Windows-31J decodes is
// read and written back byte for byte. The one exception is a second code of a character that
// Windows-31J has twice (the NEC row 0x87, the NEC-selected IBM rows 0xED and 0xEE, the IBM row
// 0xFA): it is written as the one code that Windows writes for that character, which reads back
// as the same text. A code that SHIFT_JIS reads and writes back alike always comes back as it was.
// Then all the codes that come back, in one file.
void CompareRoundTrip(const CodePageConverter& converter) {
    Differences differences;
    QByteArray joined;
    int secondCodes = 0;
    for (int first = 0; first < 256; ++first) {
        for (int second = first >= 0x80 ? 0 : 256; second <= 256; ++second) {
            const QByteArray code =
                second == 256 ? QByteArray(1, char(first)) : QByteArray(1, char(first)) + char(second);
            const std::optional<QString> system = SystemDecodes("CP932", code);
            if (!system)
                continue;
            const QByteArray back = converter.FromText(converter.ToText(code));
            if (back == code) {
                joined += code;
                continue;
            }
            const std::optional<QString> sjis = SystemDecodes("SHIFT_JIS", code);
            const bool sjisKeeps = sjis && SystemEncodes("SHIFT_JIS", *sjis) == code;
            const bool secondCode =
                !sjisKeeps && code.size() == 2 && QByteArray("\x87\xED\xEE\xFA").contains(code[0]) &&
                back == SystemEncodes("CP932", *system) && SystemDecodes("CP932", back) == system;
            if (secondCode) {
                ++secondCodes;
                continue;
            }
            differences.Add(QString::fromLatin1(code.toHex()) + u" → "_s + QString::fromLatin1(back.toHex()));
        }
    }
    QVERIFY2(differences.None(), differences.Report().constData());
    // 9 in the NEC row, 374 NEC-selected IBM codes and 15 in the IBM row.
    QCOMPARE(secondCodes, 398);
    QVERIFY(converter.FromText(converter.ToText(joined)) == joined);
}

} // namespace

class TestSystemCodePage : public QObject {
    Q_OBJECT
private slots:
    void codePageName_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("codeSet");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("C counts as UTF-8")
            << QByteArray("C") << QByteArray("ANSI_X3.4-1968") << QByteArray("UTF-8");
        QTest::newRow("POSIX counts as UTF-8")
            << QByteArray("POSIX") << QByteArray("ANSI_X3.4-1968") << QByteArray("UTF-8");
        QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << QByteArray("UTF-8") << QByteArray("UTF-8");
        QTest::newRow("Japanese Shift_JIS reads and writes Windows-31J")
            << QByteArray("ja_JP.SJIS") << QByteArray("SHIFT_JIS") << QByteArray("CP932");
        QTest::newRow("Shift_JIS spelt SJIS")
            << QByteArray("ja_JP.SJIS") << QByteArray("SJIS") << QByteArray("CP932");
        QTest::newRow("Shift_JIS spelt Shift-JIS, mixed case")
            << QByteArray("ja_JP.sjis") << QByteArray("Shift-JIS") << QByteArray("CP932");
        QTest::newRow("Shift_JIS X 0213 stays itself")
            << QByteArray("ja_JP.SHIFT_JISX0213") << QByteArray("SHIFT_JISX0213")
            << QByteArray("SHIFT_JISX0213");
        QTest::newRow("Japanese EUC-JP")
            << QByteArray("ja_JP.eucJP") << QByteArray("EUC-JP") << QByteArray("EUC-JP");
        QTest::newRow("no code set reported") << QByteArray("xx_XX") << QByteArray() << QByteArray("UTF-8");
    }
    void codePageName() {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, codeSet);
        QFETCH(QByteArray, expected);
        QCOMPARE(trindle::platform::CodePageNameFor(locale.constData(), codeSet.constData()), expected);
    }

    // Bytes the system cannot decode read as one U+FFFD each, the next byte starting afresh; a
    // sequence cut off at the end as one U+FFFD. Characters it cannot encode, unpaired surrogates
    // included, are written as "?".
    void decodes_data() {
        QTest::addColumn<QByteArray>("codeSet");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sjis yen sign and overline, as the system reads 5C and 7E")
            << QByteArray("SHIFT_JIS") << Hex("5c7e") << u"\u00A5\u203E"_s;
        QTest::newRow("sjis wave dash, double vertical line, minus")
            << QByteArray("SHIFT_JIS") << Hex("81608161817c") << u"\u301C\u2016\u2212"_s;
        QTest::newRow("sjis code outside the system's table")
            << QByteArray("SHIFT_JIS") << Hex("f040") << u"\uFFFD@"_s;
        QTest::newRow("windows-31j: the memo from Windows")
            << QByteArray("CP932") << Hex(Windows31JMemoBytes) << Windows31JMemo();
        QTest::newRow("windows-31j backslash and tilde, wave dash, parallel, minus, as Windows reads them")
            << QByteArray("CP932") << Hex("5c7e81608161817c") << u"\\~\uFF5E\u2225\uFF0D"_s;
        QTest::newRow("windows-31j second codes read as the first: NEC-selected IBM, IBM, NEC")
            << QByteArray("CP932") << Hex("ed40fa5ceef9fa54878a") << u"纊纊￢￢㈱"_s;
        QTest::newRow("windows-31j user-defined area")
            << QByteArray("CP932") << Hex("f040f9fc") << u"\uE000\uE757"_s;
        QTest::newRow("windows-31j undefined bytes and codes")
            << QByteArray("CP932") << Hex("80a0fdfeff8540") << u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD@"_s;
        QTest::newRow("windows-31j bad trail byte, lead byte cut off at the end")
            << QByteArray("CP932") << Hex("87208740ed") << u"\uFFFD ①\uFFFD"_s;
        QTest::newRow("big5-hkscs one code, two characters")
            << QByteArray("BIG5-HKSCS") << Hex("8862") << u"\u00CA\u0304"_s;
        trindle::tests::AddCommonDecodeRows("SHIFT_JIS");
    }
    void decodes() {
        QFETCH(QByteArray, codeSet);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(IconvCodePageConverter(codeSet).ToText(bytes), expected);
    }

    void encodes_data() {
        QTest::addColumn<QByteArray>("codeSet");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("sjis what the system writes for 〜‖−¢£¬")
            << QByteArray("SHIFT_JIS") << u"〜‖−¢£¬"_s << Hex("81608161817c8191819281ca");
        QTest::newRow("sjis ～∥－ are not in the system's table, ￠￡￢ are written as ¢£¬")
            << QByteArray("SHIFT_JIS") << u"～∥－￠￡￢"_s << QByteArray("???") + Hex("8191819281ca");
        QTest::newRow("sjis backslash, tilde, yen sign, overline")
            << QByteArray("SHIFT_JIS") << u"\\~\u00A5\u203E"_s << Hex("5c7e5c7e");
        QTest::newRow("windows-31j: the memo as Windows writes it")
            << QByteArray("CP932") << Windows31JMemo() << Hex(Windows31JMemoBytes);
        QTest::newRow("windows-31j writes 〜‖−¢£¬ as SHIFT_JIS does, and ～∥－￠￡￢ alike")
            << QByteArray("CP932") << u"〜‖−¢£¬～∥－￠￡￢"_s
            << Hex("81608161817c8191819281ca81608161817c8191819281ca");
        QTest::newRow("windows-31j backslash, tilde, yen sign, overline as SHIFT_JIS does")
            << QByteArray("CP932") << u"\\~\u00A5\u203E"_s << Hex("5c7e5c7e");
        QTest::newRow("windows-31j a character held twice: the code Windows writes")
            << QByteArray("CP932") << u"纊ⅰⅠ￢∵㈱"_s << Hex("fa5cfa40875481ca81e6878a");
        QTest::newRow("windows-31j unmappable characters become ?")
            << QByteArray("CP932") << u"a\u00E9\U0001F600한\uFEFFb"_s << QByteArray("a????b");
        QTest::newRow("sjis unmappable characters become ?")
            << QByteArray("SHIFT_JIS") << u"a\u00E9\U0001F600한b"_s << QByteArray("a???b");
        QTest::newRow("sjis byte order mark and invisible characters")
            << QByteArray("SHIFT_JIS") << u"\uFEFFa\u200B\u00ADb"_s << QByteArray("?a??b");
        trindle::tests::AddCommonEncodeRows("SHIFT_JIS");
    }
    void encodes() {
        QFETCH(QByteArray, codeSet);
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(IconvCodePageConverter(codeSet).FromText(text), expected);
    }

    // Texts and files larger than one conversion step, with characters that cannot be encoded on
    // and around the borders of the steps, come through whole.
    void convertsAcrossSteps() {
        const IconvCodePageConverter sjis("SHIFT_JIS");
        QString text;
        QByteArray bytes;
        for (int i = 0; i < 200000; ++i) {
            const bool bad = i % 16381 == 0 || i % 16384 == 16383;
            text += bad ? u"\U0001F600"_s : (i % 3 ? u"あ"_s : u"x"_s);
            bytes += bad ? QByteArray("?") : (i % 3 ? Hex("82a0") : QByteArray("x"));
        }
        qsizetype pieces = 0;
        QByteArray joined;
        sjis.FromText(text, [&](QByteArrayView piece) {
            ++pieces;
            joined.append(piece);
        });
        QVERIFY(joined == bytes);
        QString expected = text;
        expected.replace(u"\U0001F600"_s, u"?"_s);
        QVERIFY(sjis.ToText(bytes) == expected);
    }

    void refusesTextOverTheLimit_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<bool>("fits");
        trindle::tests::AddCommonLimitRows();
        QTest::newRow("replacement over") << Hex("414180") << qsizetype(2) << false;
    }
    void refusesTextOverTheLimit() {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, limit);
        QFETCH(bool, fits);
        QCOMPARE(trindle::tests::RefusesOverLimit(IconvCodePageConverter("SHIFT_JIS"), bytes, limit), !fits);
    }

    void unknownCodeSetIsRefused() {
        QVERIFY_THROWS_EXCEPTION(CodePageError, IconvCodePageConverter("no-such-code-set"));
    }

    // The system converter in the locale the test runs in, against the C library's converter of
    // that locale's code set, both ways.
    void systemConverterMatchesTheCLibrary() {
        QVERIFY(std::setlocale(LC_ALL, "") != nullptr);
        const QByteArray locale = std::setlocale(LC_CTYPE, nullptr);
        const QByteArray codeSet = nl_langinfo(CODESET);
        const auto system = trindle::platform::SystemCodePageConverter();
        std::setlocale(LC_ALL, "C");
        if (locale == "ja_JP.SJIS") {
            // Windows-31J, read and written as the C library's CP932 does, and every character
            // that SHIFT_JIS holds written as SHIFT_JIS writes it.
            QCOMPARE(codeSet, QByteArray("SHIFT_JIS"));
            QCOMPARE(system->Name(), QByteArray("CP932"));
            CompareDecoding(*system, "CP932");
            CompareEncoding(*system, "CP932");
            CompareEncodingWhereHeld(*system, "SHIFT_JIS");
            CompareRoundTrip(*system);
            const QByteArray memo = Iconv("CP932", "UTF-8", Windows31JMemo().toUtf8()).value_or("");
            QCOMPARE(memo, Hex(Windows31JMemoBytes));
            QCOMPARE(system->ToText(memo), Windows31JMemo());
            QCOMPARE(system->FromText(system->ToText(memo)), memo);
            return;
        }
        QCOMPARE(system->Name(), codeSet);
        CompareDecoding(*system, codeSet);
        CompareEncoding(*system, codeSet);
        if (locale != "ja_JP.EUC-JP")
            QCOMPARE(locale, QByteArray("C.UTF-8"));
    }

    // Every code set named by Debian's list of locales: its single bytes and the characters of the
    // Basic Multilingual Plane convert as the C library converts them.
    void everyDebianCodeSet_data() {
        QTest::addColumn<QByteArray>("codeSet");
        for (const char* codeSet :
             {"ARMSCII-8",  "BIG5",        "BIG5-HKSCS",  "CP1251",      "CP1255",      "EUC-JP",
              "EUC-KR",     "EUC-TW",      "GB18030",     "GB2312",      "GBK",         "GEORGIAN-PS",
              "ISO-8859-1", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15", "ISO-8859-2",
              "ISO-8859-3", "ISO-8859-5",  "ISO-8859-6",  "ISO-8859-7",  "ISO-8859-8",  "ISO-8859-9",
              "KOI8-R",     "KOI8-T",      "KOI8-U",      "PT154",       "RK1048",      "SHIFT_JIS",
              "TIS-620"}) {
            QTest::newRow(codeSet) << QByteArray(codeSet);
        }
    }
    void everyDebianCodeSet() {
        QFETCH(QByteArray, codeSet);
        const IconvCodePageConverter converter(codeSet);
        Differences differences;
        for (int byte = 0; byte < 256; ++byte) {
            const QByteArray code(1, char(byte));
            const std::optional<QString> system = SystemDecodes(codeSet.constData(), code);
            const QString ours = converter.ToText(code);
            if (system ? ours != *system : !ours.contains(QChar(0xFFFD)))
                differences.Add(QString::fromLatin1(code.toHex()) + u" → "_s + Shown(ours));
        }
        QVERIFY2(differences.None(), differences.Report().constData());
        // All at once too, except where a letter and a following accent may become one code.
        CompareEncoding(converter, codeSet, codeSet != "BIG5-HKSCS");
    }
};

QTEST_APPLESS_MAIN(TestSystemCodePage)
#include "test_system_code_page.moc"
