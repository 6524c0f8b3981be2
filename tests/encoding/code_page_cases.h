// Cases every code page converter must pass, whichever library it converts with: the rows are the
// same for ICU's Windows table and the C library's Shift_JIS where both read and write alike, and
// each test adds the rows where they differ. `sjis` names the converter's Shift_JIS.
#pragma once

#include "encoding/code_page_converter.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace trindle::tests {

inline QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Rows of ("codePage", "bytes", "expected"): bytes that cannot be decoded read as one U+FFFD each,
// the next byte starting afresh; a sequence cut off at the end as one U+FFFD; every control passes.
inline void AddCommonDecodeRows(const QByteArray& sjis) {
    QTest::newRow("sjis kana and kanji") << sjis << Hex("82a0938c") << u"あ東"_s;
    QTest::newRow("sjis bad trail byte keeps the ASCII byte") << sjis << Hex("8120") << u"\uFFFD "_s;
    QTest::newRow("sjis lead byte cut off at the end") << sjis << Hex("82a082") << u"あ\uFFFD"_s;
    QTest::newRow("sjis every byte passes: CR LF NUL")
        << sjis << Hex("0d0a0d0a0009080d") << u"\r\n\r\n\0\t\b\r"_s;
    QTest::newRow("euc-jp kanji, half-width kana, JIS X 0212")
        << QByteArray("EUC-JP") << Hex("c6fc8eb18fb0a1") << u"日ｱ丂"_s;
    QTest::newRow("euc-jp cut off after the lead byte")
        << QByteArray("EUC-JP") << Hex("c6fcc6") << u"日\uFFFD"_s;
    QTest::newRow("euc-jp cut off inside a three-byte sequence")
        << QByteArray("EUC-JP") << Hex("418fb0") << u"A\uFFFD"_s;
    QTest::newRow("empty") << sjis << QByteArray() << QString();
}

// Rows of ("codePage", "text", "expected"): what cannot be encoded, unpaired surrogates included,
// is written as "?"; NUL passes.
inline void AddCommonEncodeRows(const QByteArray& sjis) {
    QTest::newRow("sjis text with CR LF") << sjis << u"あ\r\nｱ"_s << Hex("82a00d0ab1");
    QTest::newRow("sjis lone surrogates") << sjis
                                          << QStringView(u"a\xD800"
                                                         u"b\xDC00")
                                                 .toString()
                                          << QByteArray("a?b?");
    QTest::newRow("sjis lone high surrogate at the end")
        << sjis << QStringView(u"a\xD83D").toString() << QByteArray("a?");
    QTest::newRow("euc-jp") << QByteArray("EUC-JP") << u"日ｱ丂\n"_s << Hex("c6fc8eb18fb0a10a");
    QTest::newRow("euc-jp unmappable") << QByteArray("EUC-JP") << u"\U0001F600"_s << QByteArray("?");
    QTest::newRow("NUL passes") << sjis << QStringView(u"\0\0", 2).toString() << QByteArray(2, '\0');
    QTest::newRow("empty") << sjis << QString() << QByteArray();
}

// Rows of ("bytes", "limit", "fits") for a Shift_JIS converter's limit on the decoded text's length.
inline void AddCommonLimitRows() {
    QTest::newRow("exactly the limit") << QByteArray("abcd") << qsizetype(4) << true;
    QTest::newRow("one unit over") << QByteArray("abcde") << qsizetype(4) << false;
    QTest::newRow("multi-byte fits though the bytes do not") << Hex("82a082a0") << qsizetype(2) << true;
}

// Whether `converter` refuses to decode `bytes` into more than `limit` units.
inline bool RefusesOverLimit(const platform::CodePageConverter& converter, const QByteArray& bytes,
                             qsizetype limit) {
    try {
        converter.ToText(bytes, limit);
    } catch (const platform::CodePageError&) {
        return true;
    }
    return false;
}

} // namespace trindle::tests
