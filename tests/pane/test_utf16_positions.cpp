// The pane's position index against a plain recount of the document after every step of a seeded
// random sequence of edits: Scintilla's own insertions, deletions, undo and redo (reported to the
// index) and replacements made with the reports off (passed in by hand, as the widget does). Small
// pieces make every edit meet piece boundaries. The seed is printed; TRINDLE_TEST_SEED=N replays it.
// Also the pane's character count, which counts CR LF pairs on the document's bytes.
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"
#include "pane/utf16_positions.h"

#include <Qsci/qsciscintilla.h>

#include <QTest>

#include <random>

using trindle::platform::ExactTextEdit;
using trindle::platform::Utf16Positions;

namespace {

class Random {
public:
    explicit Random(quint32 seed) : engine_(seed) {}
    int below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(engine_); }

    // Characters of one to four bytes, line breaks of every kind and, where allowed, NUL.
    QByteArray text(int maxChars, bool nul) {
        static const char* const pieces[] = {"a",
                                             "Z",
                                             " ",
                                             "\r",
                                             "\n",
                                             "\r\n",
                                             "\xC3\xA9",
                                             "\xE6\x97\xA5",
                                             "\xE3\x80\x80",
                                             "\xF0\x9F\x98\x80",
                                             "\xF0\x90\x90\x80"};
        QByteArray out;
        const int count = below(maxChars + 1);
        for (int k = 0; k < count; ++k) {
            if (nul && below(20) == 0)
                out.append('\0');
            else
                out.append(pieces[below(int(std::size(pieces)))]);
        }
        return out;
    }

private:
    std::mt19937 engine_;
};

// The document's bytes, read without moving Scintilla's gap (the index must cope with it anywhere).
QByteArray Bytes(const QsciScintilla& editor) {
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    QByteArray bytes(length, Qt::Uninitialized);
    for (long i = 0; i < length; ++i)
        bytes[qsizetype(i)] = static_cast<char>(editor.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, i));
    return bytes;
}

// Byte offsets of the character boundaries of valid UTF-8.
std::vector<long> Boundaries(const QByteArray& bytes) {
    std::vector<long> out;
    for (long i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || (static_cast<unsigned char>(bytes[qsizetype(i)]) & 0xC0) != 0x80)
            out.push_back(i);
    }
    return out;
}

long RandomBoundary(Random& random, const QByteArray& bytes) {
    const std::vector<long> at = Boundaries(bytes);
    return at[std::size_t(random.below(int(at.size())))];
}

} // namespace

class TestUtf16Positions : public QObject {
    Q_OBJECT
private slots:
    void followsEveryEdit();
    void countsLongStretchesOnBothSidesOfTheGap();
    void countChars_data();
    void countChars();
    void countCharsAcrossTheGap();
};

void TestUtf16Positions::followsEveryEdit() {
    const QByteArray fixed = qgetenv("TRINDLE_TEST_SEED");
    const quint32 seed = fixed.isEmpty() ? std::random_device{}() : fixed.toUInt();
    qInfo("seed %u (replay with TRINDLE_TEST_SEED=%u)", seed, seed);
    Random random(seed);
    QsciScintilla editor;
    editor.setUtf8(true);
    Utf16Positions positions(editor, 16);
    positions.Attach();
    const auto sci = [&](unsigned int msg, long w = 0, long l = 0) {
        return editor.SendScintilla(msg, static_cast<unsigned long>(w), l);
    };
    for (int step = 0; step < 1500; ++step) {
        const QByteArray before = Bytes(editor);
        const int kind = random.below(10);
        QByteArray what;
        if (kind <= 2) { // Scintilla inserts (a NUL-terminated text)
            const QByteArray text = random.text(kind == 0 ? 60 : 6, false);
            sci(QsciScintillaBase::SCI_INSERTTEXT, RandomBoundary(random, before),
                reinterpret_cast<long>(text.constData()));
            what = "insert";
        } else if (kind <= 4) { // Scintilla deletes
            long a = RandomBoundary(random, before);
            long b = RandomBoundary(random, before);
            if (random.below(3) != 0) { // mostly short deletions, like keys
                b = std::min<long>(a + random.below(8), long(before.size()));
                while (b < before.size() &&
                       (static_cast<unsigned char>(before[qsizetype(b)]) & 0xC0) == 0x80) {
                    ++b;
                }
            }
            sci(QsciScintillaBase::SCI_DELETERANGE, std::min(a, b), std::abs(b - a));
            what = "delete";
        } else if (kind <= 6) { // a replacement with the reports off, as the widget makes its own
            long a = RandomBoundary(random, before);
            long b = RandomBoundary(random, before);
            if (kind == 6 && random.below(4) == 0) {
                a = 0;
                b = long(before.size());
            }
            const QByteArray text = random.text(kind == 6 ? 200 : 10, true);
            const long mask = sci(QsciScintillaBase::SCI_GETMODEVENTMASK);
            sci(QsciScintillaBase::SCI_SETMODEVENTMASK, 0);
            sci(QsciScintillaBase::SCI_SETTARGETRANGE, std::min(a, b), std::max(a, b));
            sci(QsciScintillaBase::SCI_REPLACETARGET, text.size(), reinterpret_cast<long>(text.constData()));
            sci(QsciScintillaBase::SCI_SETMODEVENTMASK, mask);
            positions.Replaced(std::min(a, b), std::max(a, b), text.size());
            what = "replace";
        } else if (kind == 7) {
            sci(QsciScintillaBase::SCI_UNDO);
            what = "undo";
        } else if (kind == 8) {
            sci(QsciScintillaBase::SCI_REDO);
            what = "redo";
        } else { // the index is asked in the middle of a run of edits, then the edits go on
            positions.BytesOf(random.below(int(before.size()) + 2));
            const QByteArray text = random.text(3, false);
            sci(QsciScintillaBase::SCI_INSERTTEXT, RandomBoundary(random, before),
                reinterpret_cast<long>(text.constData()));
            what = "query, insert";
        }

        const QByteArray bytes = Bytes(editor);
        const QString text = QString::fromUtf8(bytes);
        const QByteArray context = QByteArray("step ") + QByteArray::number(step) + " (" + what + "), seed " +
                                   QByteArray::number(seed);
        QVERIFY2(positions.Length() == text.size(), context.constData());
        QVERIFY2(positions.CrLfPairs() == bytes.count("\r\n"), context.constData());
        // Every character boundary, in reading order (the remembered position helps) and at random.
        const std::vector<long> at = Boundaries(bytes);
        std::vector<qint64> unitsAt(at.size());
        qint64 units = 0;
        for (std::size_t k = 0; k < at.size(); ++k) {
            unitsAt[k] = units;
            if (k + 1 < at.size())
                units += (at[k + 1] - at[k] == 4) ? 2 : 1;
        }
        for (std::size_t k = 0; k < at.size(); ++k)
            QVERIFY2(positions.UnitsOf(at[k]) == unitsAt[k], context.constData());
        for (int probe = 0; probe < 20 && !at.empty(); ++probe) {
            const std::size_t k = std::size_t(random.below(int(at.size())));
            QVERIFY2(positions.UnitsOf(at[k]) == unitsAt[k], context.constData());
        }
        // Every unit position both ways; one between the halves of a pair rounds down or up.
        for (std::size_t k = 0; k < at.size(); ++k) {
            QVERIFY2(positions.BytesOf(unitsAt[k]) == at[k], context.constData());
            QVERIFY2(positions.BytesOf(unitsAt[k], true) == at[k], context.constData());
            if (k + 1 < at.size() && unitsAt[k + 1] == unitsAt[k] + 2) {
                QVERIFY2(positions.BytesOf(unitsAt[k] + 1) == at[k], context.constData());
                QVERIFY2(positions.BytesOf(unitsAt[k] + 1, true) == at[k + 1], context.constData());
            }
        }
        QVERIFY2(positions.BytesOf(units + 5) == bytes.size(), context.constData());
        QVERIFY2(positions.BytesOf(-3) == 0, context.constData());
    }
}

// Megabytes counted at once (an index taken up on a large document, and a large insertion) are
// counted on several cores, reading both sides of Scintilla's gap where they lie; the gap sits
// inside the stretch counted each time, between the two halves of a character too. Checked at
// sampled boundaries, around the gap and at every piece boundary near it.
void TestUtf16Positions::countsLongStretchesOnBothSidesOfTheGap() {
    Random random(31);
    QByteArray model;
    while (model.size() < (6 << 20))
        model += random.text(60, true);
    QsciScintilla editor;
    editor.setUtf8(true);
    const auto sci = [&](unsigned int msg, long w = 0, long l = 0) {
        return editor.SendScintilla(msg, static_cast<unsigned long>(w), l);
    };
    sci(QsciScintillaBase::SCI_APPENDTEXT, model.size(), reinterpret_cast<long>(model.constData()));
    // The gap inside a four-byte character in the middle, after its lead byte.
    const long middle =
        model.size() / 2 - 4096 + RandomBoundary(random, model.mid(model.size() / 2 - 4096, 4096));
    sci(QsciScintillaBase::SCI_INSERTTEXT, middle, reinterpret_cast<long>("\xF0zz\x9F\x98\x80"));
    sci(QsciScintillaBase::SCI_DELETERANGE, middle + 1, 2);
    model.insert(middle, "\xF0\x9F\x98\x80");
    const long gap = middle + 1;
    QCOMPARE(sci(QsciScintillaBase::SCI_GETGAPPOSITION), gap);

    // The index taken up on the whole document.
    {
        Utf16Positions positions(editor);
        positions.Attach();
        const std::vector<long> at = Boundaries(model);
        std::vector<qint64> unitsAt(at.size(), 0);
        for (std::size_t k = 1; k < at.size(); ++k)
            unitsAt[k] = unitsAt[k - 1] + ((at[k] - at[k - 1] == 4) ? 2 : 1);
        QCOMPARE(positions.Length(), unitsAt.back());
        // Counted where the bytes lie: the gap has not moved.
        QCOMPARE(sci(QsciScintillaBase::SCI_GETGAPPOSITION), gap);
        for (std::size_t k = 0; k < at.size(); ++k) {
            const long fromGap = std::abs(at[k] - gap);
            if (k % 997 == 0 || fromGap < 64 || fromGap % Utf16Positions::kPieceBytes < 8) {
                QCOMPARE(positions.UnitsOf(at[k]), unitsAt[k]);
                QCOMPARE(positions.BytesOf(unitsAt[k]), at[k]);
            }
        }
    }

    // A large insertion near the start, reported: the piece it grows is counted again, gap inside.
    Utf16Positions positions(editor);
    positions.Attach();
    QCOMPARE(positions.Length(), QString::fromUtf8(model).size());
    QByteArray inserted;
    while (inserted.size() < (5 << 20))
        inserted += random.text(60, false);
    const long where = RandomBoundary(random, model.left(100000));
    sci(QsciScintillaBase::SCI_INSERTTEXT, where, reinterpret_cast<long>(inserted.constData()));
    model.insert(where, inserted);
    QCOMPARE(sci(QsciScintillaBase::SCI_GETGAPPOSITION), where + inserted.size());
    QCOMPARE(positions.Length(), QString::fromUtf8(model).size());
    QCOMPARE(sci(QsciScintillaBase::SCI_GETGAPPOSITION), where + inserted.size());
    const std::vector<long> at = Boundaries(model);
    qint64 units = 0;
    for (std::size_t k = 0; k < at.size(); ++k) {
        if (k % 997 == 0 || std::abs(at[k] - (where + inserted.size())) < 64)
            QCOMPARE(positions.UnitsOf(at[k]), units);
        if (k + 1 < at.size())
            units += (at[k + 1] - at[k] == 4) ? 2 : 1;
    }
}

void TestUtf16Positions::countChars_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("pairs count nothing") << u"a\r\nb\r\n"_qs << 2;
    QTest::newRow("lone CR and LF count one") << u"a\rb\nc\n\r"_qs << 7;
    QTest::newRow("CR CR LF LF") << u"\r\r\n\n"_qs << 2;
    QTest::newRow("surrogate pair counts two") << u"😀\r\n"_qs << 2;
    QTest::newRow("pairs across vector blocks") << QString(u"日本語のabc\r\n"_qs).repeated(40) << 7 * 40;
    QTest::newRow("NUL counts") << QString(QChar(0)) + u"\r\n"_qs << 1;
}

void TestUtf16Positions::countChars() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    ExactTextEdit pane;
    pane.StoreText(text);
    QCOMPARE(pane.CountChars(), expected);
}

// Scintilla's gap between the CR and the LF of a pair: the pair still counts as one.
void TestUtf16Positions::countCharsAcrossTheGap() {
    ExactTextEdit pane;
    pane.StoreText(u"ab\r\ncd"_qs);
    ScintillaOf(pane).SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 3UL, "x");
    ScintillaOf(pane).SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 3UL, 1L);
    QCOMPARE(ScintillaOf(pane).SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION), 3L);
    QCOMPARE(pane.CountChars(), 4);
    QCOMPARE(pane.TextLength(), 6);
}

QTEST_MAIN(TestUtf16Positions)
#include "test_utf16_positions.moc"
