// The fast UTF-8 routines against a plain reader written from the table of well-formed byte
// sequences, one byte at a time: random valid texts of every length and of several scripts,
// corrupted at random (a bit flipped, a byte cut out, a surrogate's, an overlong form's or a too
// large code point's bytes put in, a byte F5 to FF, a lone continuation byte, the text cut short),
// often right at the edges of the eight- and thirty-two-byte steps and of the pieces that several
// cores check. The seed is fixed.
#include "encoding/utf8_decode.h"
#include "encoding/utf8_units.h"
#include "encoding/valid_utf8.h"
#include "engine/parallel_pieces.h"
#include "engine/utf8_bytes.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QTest>

#include <sched.h>

#include <array>
#include <cstdint>
#include <vector>

using trindle::platform::DecodeUtf8;
using trindle::platform::Utf16UnitsIn;
using trindle::platform::ValidUtf8;
using trindle::platform::ValidUtf8Units;

namespace {

// One row of the table: a first byte's range and the ranges of the bytes after it.
struct WellFormed {
    unsigned char firstLow, firstHigh;
    int length;
    std::array<unsigned char, 6> next; // low, high of the second, third and fourth bytes
};

constexpr WellFormed kTable[] = {
    {0x00, 0x7F, 1, {}},
    {0xC2, 0xDF, 2, {0x80, 0xBF}},
    {0xE0, 0xE0, 3, {0xA0, 0xBF, 0x80, 0xBF}},
    {0xE1, 0xEC, 3, {0x80, 0xBF, 0x80, 0xBF}},
    {0xED, 0xED, 3, {0x80, 0x9F, 0x80, 0xBF}},
    {0xEE, 0xEF, 3, {0x80, 0xBF, 0x80, 0xBF}},
    {0xF0, 0xF0, 4, {0x90, 0xBF, 0x80, 0xBF, 0x80, 0xBF}},
    {0xF1, 0xF3, 4, {0x80, 0xBF, 0x80, 0xBF, 0x80, 0xBF}},
    {0xF4, 0xF4, 4, {0x80, 0x8F, 0x80, 0xBF, 0x80, 0xBF}},
};

struct Read {
    char32_t c = 0;
    int length = 0; // 0: no well-formed sequence starts here
};

// The well-formed sequence at `at`, if one starts there.
Read ReadAt(const QByteArray& bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    for (const WellFormed& row : kTable) {
        if (byte(at) < row.firstLow || byte(at) > row.firstHigh)
            continue;
        if (bytes.size() - at < row.length)
            return {};
        static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        char32_t c = byte(at) & kLeadBits[row.length];
        for (int k = 1; k < row.length; ++k) {
            const unsigned char b = byte(at + k);
            if (b < row.next[std::size_t(2 * k - 2)] || b > row.next[std::size_t(2 * k - 1)])
                return {};
            c = c << 6 | (b & 0x3F);
        }
        return {c, row.length};
    }
    return {};
}

// The UTF-16 units of `bytes`, or -1 when they are not well-formed throughout.
std::int64_t ReferenceUnits(const QByteArray& bytes) {
    std::int64_t units = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const Read read = ReadAt(bytes, at);
        if (read.length == 0)
            return -1;
        units += read.c > 0xFFFF ? 2 : 1;
        at += read.length;
    }
    return units;
}

// `bytes` decoded with each byte that starts no well-formed sequence read as one U+FFFD.
QString ReferenceDecode(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const Read read = ReadAt(bytes, at);
        const char32_t c = read.length == 0 ? char32_t(0xFFFD) : read.c;
        if (c > 0xFFFF)
            text.append(QChar::highSurrogate(c)).append(QChar::lowSurrogate(c));
        else
            text.append(QChar(char16_t(c)));
        at += read.length == 0 ? 1 : read.length;
    }
    return text;
}

// Code points of several scripts and the edges of every sequence length.
char32_t RandomCodePoint(QRandomGenerator& random) {
    static constexpr char32_t kRanges[][2] = {
        {0x20, 0x7E},     {'\n', '\r'},     {0x00, 0x1F},       {0x80, 0x7FF},      {0x3040, 0x30FF},
        {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0x0800, 0x0801},   {0xD7FF, 0xD7FF},   {0xE000, 0xE000},
        {0xFEFF, 0xFEFF}, {0xFFFD, 0xFFFF}, {0x10000, 0x10001}, {0x1F300, 0x1FAFF}, {0x10FFFF, 0x10FFFF},
    };
    const auto& range = kRanges[random.bounded(int(std::size(kRanges)))];
    return range[0] + char32_t(random.bounded(int(range[1] - range[0] + 1)));
}

QByteArray RandomValidText(QRandomGenerator& random, qsizetype bytes) {
    QString text;
    while (text.size() < bytes) {
        // Runs of ASCII, so that the eight-byte steps are taken too.
        if (random.bounded(4) == 0)
            text += QString(random.bounded(1, 40), QChar(u'a' + random.bounded(26)));
        const char32_t c = RandomCodePoint(random);
        text += QString::fromUcs4(&c, 1);
    }
    QByteArray utf8 = text.toUtf8();
    // Cut back to whole characters near the length asked for.
    qsizetype end = std::min(utf8.size(), bytes);
    while (end > 0 && end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    utf8.truncate(end);
    return utf8;
}

// A place to corrupt: anywhere, or just at the edge of a step of 8, 32 or 256 bytes or of `piece`.
qsizetype RandomPlace(QRandomGenerator& random, qsizetype size, qsizetype piece) {
    if (size == 0)
        return 0;
    static constexpr qsizetype kSteps[] = {8, 32, 256};
    qsizetype at = random.bounded(size);
    switch (random.bounded(3)) {
    case 0:
        break;
    case 1: {
        const qsizetype step = kSteps[random.bounded(3)];
        at = at / step * step + random.bounded(-3, 4);
        break;
    }
    default:
        at = std::max<qsizetype>(1, size / piece) * random.bounded(0, int(piece) + 1) + random.bounded(-4, 5);
        break;
    }
    return std::clamp<qsizetype>(at, 0, size);
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int v : values)
        bytes += char(v);
    return bytes;
}

// One corruption of `text` at `at`.
void Corrupt(QRandomGenerator& random, QByteArray& text, qsizetype at) {
    const auto anyContinuation = [&] { return 0x80 + random.bounded(0x40); };
    switch (random.bounded(9)) {
    case 0: // a bit flipped
        if (at < text.size())
            text[at] = char(text[at] ^ (1 << random.bounded(8)));
        break;
    case 1: // a byte cut out
        if (at < text.size())
            text.remove(at, 1);
        break;
    case 2: // a surrogate's bytes
        text.insert(at, Bytes({0xED, 0xA0 + random.bounded(0x20), anyContinuation()}));
        break;
    case 3: // an overlong form of two, three or four bytes
        switch (random.bounded(3)) {
        case 0:
            text.insert(at, Bytes({0xC0 + random.bounded(2), anyContinuation()}));
            break;
        case 1:
            text.insert(at, Bytes({0xE0, 0x80 + random.bounded(0x20), anyContinuation()}));
            break;
        default:
            text.insert(at, Bytes({0xF0, 0x80 + random.bounded(0x10), anyContinuation(), anyContinuation()}));
            break;
        }
        break;
    case 4: // past U+10FFFF
        text.insert(at, Bytes({0xF4, 0x90 + random.bounded(0x30), anyContinuation(), anyContinuation()}));
        break;
    case 5: // a byte no sequence has
        text.insert(at, Bytes({0xF5 + random.bounded(0x0B)}));
        break;
    case 6: // a lone continuation byte
        text.insert(at, Bytes({anyContinuation()}));
        break;
    case 7: // a lead byte with its sequence cut short
        text.insert(at, Bytes({0xE3, 0x81}));
        break;
    default: // the text cut short
        text.truncate(at);
        break;
    }
}

// Runs `work` with this process allowed `cores` of the cores it may use, then allows them all again;
// false when there are not that many.
template <typename Work> bool OnCores(int cores, const Work& work) {
    cpu_set_t original;
    CPU_ZERO(&original);
    if (sched_getaffinity(0, sizeof original, &original) != 0 || CPU_COUNT(&original) < cores)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    int taken = 0;
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
        if (CPU_ISSET(cpu, &original)) {
            CPU_SET(cpu, &set);
            ++taken;
        }
    }
    if (sched_setaffinity(0, sizeof set, &set) != 0)
        return false;
    work();
    sched_setaffinity(0, sizeof original, &original);
    return true;
}

} // namespace

class TestUtf8Corruption : public QObject {
    Q_OBJECT
private slots:
    void referenceReadsTheTable_data();
    void referenceReadsTheTable();
    void smallTextsMatchTheReference();
    void piecesOnEveryCoreCountMatchTheReference();
};

// The reference itself, on the table's edges, so that the comparisons below compare with the rules.
void TestUtf8Corruption::referenceReadsTheTable_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("units");
    QTest::newRow("empty") << QByteArray() << qint64(0);
    QTest::newRow("U+007F, U+0080, U+07FF") << Bytes({0x7F, 0xC2, 0x80, 0xDF, 0xBF}) << qint64(3);
    QTest::newRow("U+0800, U+D7FF, U+E000, U+FFFF")
        << Bytes({0xE0, 0xA0, 0x80, 0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80, 0xEF, 0xBF, 0xBF}) << qint64(4);
    QTest::newRow("U+10000, U+10FFFF")
        << Bytes({0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF}) << qint64(4);
    QTest::newRow("overlong C0") << Bytes({0xC0, 0x80}) << qint64(-1);
    QTest::newRow("overlong E0") << Bytes({0xE0, 0x9F, 0xBF}) << qint64(-1);
    QTest::newRow("overlong F0") << Bytes({0xF0, 0x8F, 0xBF, 0xBF}) << qint64(-1);
    QTest::newRow("surrogate") << Bytes({0xED, 0xA0, 0x80}) << qint64(-1);
    QTest::newRow("past U+10FFFF") << Bytes({0xF4, 0x90, 0x80, 0x80}) << qint64(-1);
    QTest::newRow("F5") << Bytes({0xF5, 0x80, 0x80, 0x80}) << qint64(-1);
    QTest::newRow("cut short") << Bytes({0x61, 0xE3, 0x81}) << qint64(-1);
    QTest::newRow("lone continuation") << Bytes({0x80}) << qint64(-1);
}

void TestUtf8Corruption::referenceReadsTheTable() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, units);
    QCOMPARE(ReferenceUnits(bytes), units);
    if (units >= 0)
        QCOMPARE(ReferenceDecode(bytes), QString::fromUtf8(bytes));
}

// Texts of 0 to 700 bytes, valid and corrupted once or a few times: the check of one core and of
// the whole buffer, the decoders (the strict read of one code point, its three-byte form, and the
// whole text's), and the unit count of every valid one, against the reference.
void TestUtf8Corruption::smallTextsMatchTheReference() {
    QRandomGenerator random(20270104);
    for (int round = 0; round < 4000; ++round) {
        const qsizetype length = round < 700 ? round : random.bounded(700);
        QByteArray bytes = RandomValidText(random, length);
        const int corruptions = round % 5 == 0 ? 0 : random.bounded(1, 4);
        for (int k = 0; k < corruptions; ++k)
            Corrupt(random, bytes, RandomPlace(random, bytes.size(), 1));
        const std::int64_t units = ReferenceUnits(bytes);
        const QByteArray shown = bytes.toHex(' ');
        QVERIFY2(ValidUtf8Units(bytes.constData(), bytes.size()) == units, shown.constData());
        const std::optional<ValidUtf8> checked = ValidUtf8::Check(bytes);
        QVERIFY2(checked.has_value() == (units >= 0), shown.constData());
        if (units >= 0) {
            QCOMPARE(checked->Units(), units);
            QVERIFY2(Utf16UnitsIn(bytes.constData(), bytes.size()) == units, shown.constData());
        }
        QVERIFY2(DecodeUtf8(bytes) == ReferenceDecode(bytes), shown.constData());
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        for (qsizetype at = 0; at < bytes.size(); ++at) {
            const Read read = ReadAt(bytes, at);
            int fastLength = 0;
            const char32_t c = trindle::engine::utf8::DecodeAt(p + at, bytes.size() - at, fastLength);
            QVERIFY2(c == (read.length == 0 ? 0xFFFD : read.c) && fastLength == std::max(read.length, 1),
                     shown.constData());
            if ((p[at] & 0xF0) == 0xE0 && bytes.size() - at >= 3) {
                const char32_t three = trindle::engine::utf8::DecodeThreeAt(p + at, fastLength);
                QVERIFY2(three == c && fastLength == std::max(read.length, 1), shown.constData());
            }
        }
    }
}

// Texts large enough to be checked and decoded in pieces, on one core up to eight, corrupted at or
// near the places where the pieces are cut. The text is valid but for a few bytes round the place
// corrupted, all whole characters of a valid text on either side, so the reference reads only those
// bytes and takes the rest from its reading of the valid text (one valid megabyte, repeated).
void TestUtf8Corruption::piecesOnEveryCoreCountMatchTheReference() {
    QRandomGenerator random(20270105);
    const QByteArray chunk = RandomValidText(random, std::int64_t{1} << 20);
    const QString chunkText = ReferenceDecode(chunk);
    const QByteArray valid = chunk.repeated(33);
    const QString validText = chunkText.repeated(33);
    const auto startAtOrBefore = [&](qsizetype at) {
        while (at > 0 && (static_cast<unsigned char>(valid[at]) & 0xC0) == 0x80)
            --at;
        return at;
    };
    for (int cores = 1; cores <= 8; ++cores) {
        const bool ran = OnCores(cores, [&] {
            const int pieces = trindle::engine::PiecesFor(valid.size());
            QCOMPARE(pieces, cores);
            for (int round = 0; round < 4; ++round) {
                const qsizetype at =
                    std::clamp<qsizetype>(RandomPlace(random, valid.size(), pieces), 16, valid.size() - 16);
                const qsizetype from = startAtOrBefore(at - 12);
                const qsizetype to = startAtOrBefore(at + 12);
                const QByteArray before = valid.mid(from, to - from);
                QByteArray after = before;
                Corrupt(random, after, at - from);
                QByteArray bytes = valid;
                bytes.replace(from, to - from, after);

                const std::int64_t unitsBefore = ReferenceUnits(before);
                const std::int64_t unitsAfter = ReferenceUnits(after);
                const std::int64_t units =
                    unitsAfter < 0 ? -1 : std::int64_t(validText.size()) - unitsBefore + unitsAfter;
                const std::optional<ValidUtf8> checked = ValidUtf8::Check(bytes);
                QVERIFY2(checked.has_value() == (units >= 0), after.toHex(' ').constData());
                if (units >= 0) {
                    QCOMPARE(checked->Units(), units);
                    QCOMPARE(Utf16UnitsIn(bytes.constData(), bytes.size()), units);
                }
                const qsizetype head = from / chunk.size() * chunkText.size() +
                                       ReferenceDecode(chunk.left(from % chunk.size())).size();
                const QString expected = validText.left(head) + ReferenceDecode(after) +
                                         QStringView(validText).mid(head + unitsBefore);
                QVERIFY2(DecodeUtf8(bytes) == expected, after.toHex(' ').constData());
            }
        });
        if (!ran)
            break;
    }
}

QTEST_APPLESS_MAIN(TestUtf8Corruption)
#include "test_utf8_corruption.moc"
