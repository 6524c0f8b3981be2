// The removal recipes on UTF-8 bytes with skips in them, against the same recipes on the text's
// UTF-16: the same result byte for byte, the same units removed, the same question asked. Small
// texts with every hard case, each with skips at several spacings, then large texts in pieces with
// the hard cases at the cuts, on the vector and the portable pass.
#include "engine/removal_utf8.h"
#include "engine/text_engine.h"
#include "engine/unit_kernels.h"
#include "tests/long_text.h"

#include <QTest>

#include <random>
#include <vector>

using namespace trindle::engine;
using namespace Qt::Literals::StringLiterals;

namespace {

// `utf8` with a skip ('\n') before character starts about every `every` bytes (0: none; 1: before
// every character), never directly after a CR unless `afterCr`.
struct Skipped {
    QByteArray bytes;
    std::vector<std::int64_t> skips;
    Utf8Text Text() const { return {bytes.constData(), bytes.size(), skips}; }
};

Skipped WithSkips(const QByteArray& utf8, int every, bool afterCr = false) {
    Skipped out;
    qsizetype since = 0;
    for (qsizetype i = 0; i <= utf8.size(); ++i) {
        const bool start = i == utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
        const bool cr = i > 0 && utf8[i - 1] == '\r';
        if (every > 0 && start && since >= every - 1 && (afterCr || !cr)) {
            out.skips.push_back(out.bytes.size());
            out.bytes += '\n';
            since = 0;
        }
        if (i < utf8.size()) {
            out.bytes += utf8[i];
            ++since;
        }
    }
    return out;
}

const CleanupCommand kCommands[] = {CleanupCommand::RemoveSpaces,     CleanupCommand::RemoveCrLf,
                                    CleanupCommand::RemoveCr,         CleanupCommand::RemoveLf,
                                    CleanupCommand::RemoveBackspaces, CleanupCommand::RemoveTabs};

// Both ways on `text`, with the question answered `answer`; `done` says whether the bytes' way must
// take the recipe.
void Compare(const QString& text, const Skipped& skipped, bool answer, bool mustBeDone = true) {
    for (CleanupCommand command : kCommands) {
        const RemovalRecipe& recipe = RecipeFor(command);
        QStringList asked16, asked8;
        const std::optional<QString> expected = EvaluateRecipe(recipe, text, [&](QStringView q) {
            asked16 << q.toString();
            return answer;
        });
        const Utf8RecipeOutcome got = EvaluateRecipeUtf8(recipe, skipped.Text(), [&](QStringView q) {
            asked8 << q.toString();
            return answer;
        });
        const QString where = u"command %1"_s.arg(int(command));
        if (!got.done) {
            QVERIFY2(!mustBeDone, qPrintable(where));
            QVERIFY2(asked8.isEmpty(), qPrintable(where));
            continue;
        }
        QCOMPARE(asked8, asked16);
        QCOMPARE(got.result.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(got.result->bytes, expected->toUtf8());
            QCOMPARE(got.result->removedUnits, text.size() - expected->size());
        }
    }
}

} // namespace

class TestRemovalUtf8 : public QObject {
    Q_OBJECT
private slots:
    void sameAsUtf16_data();
    void sameAsUtf16();
    void crBeforeSkip();
    void largeInPieces_data();
    void largeInPieces();
};

void TestRemovalUtf8::sameAsUtf16_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("every target") << u"a b\u3000c\r\nd\te\bf"_s;
    QTest::newRow("nothing to remove") << u"日本語のテキスト"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("CR LF runs") << u"\r\r\n\n\r\n\r\n\n\r\r"_s;
    QTest::newRow("lone CR and LF at the ends") << u"\rab\ncd\r"_s;
    QTest::newRow("CR LF at the end") << u"ab\r\n"_s;
    QTest::newRow("full-width spaces") << u"\u3000\u3000 \u3000全角\u3000"_s;
    QTest::newRow("neighbours of U+3000") << u"\u3001\u3002\u2FFF\u3100\u3000\u30A0\uFF00"_s;
    QTest::newRow("backspaces and tabs") << u"\b\b\t\ta\t\bb\b"_s;
    QTest::newRow("emoji and joiners") << u"😀 😀\u3000👨\u200D👩\u200D👧\t🇯🇵\r\n"_s;
    QTest::newRow("NUL") << QString(u"a\0 b\0"_s);
    QTest::newRow("long line") << LongText(u"長い行 long　line\t"_s, 5000) + u"\r\n"_s +
                                      LongText(u"x\b"_s, 3000);
    QTest::newRow("long lines of many kinds")
        << LongText(u"日本語のテキスト text\t12\r\n全角　空白 and\rlone\ncr\bx 😀"_s, 20000);
}

void TestRemovalUtf8::sameAsUtf16() {
    QFETCH(QString, text);
    const QByteArray utf8 = text.toUtf8();
    for (int every : {0, 1, 2, 7, 150}) {
        const Skipped skipped = WithSkips(utf8, every);
        for (bool answer : {true, false}) {
            Compare(text, skipped, answer);
            if (QTest::currentTestFailed()) {
                qInfo("skips every %d bytes, answer %d", every, int(answer));
                return;
            }
        }
    }
}

// A pair, or the test for CR LF, whose CR stands before a skip could span it: those recipes are left
// to the UTF-16 way, and the others still give the same result.
void TestRemovalUtf8::crBeforeSkip() {
    const QString text = u"a\r\nb\rc d\r\n"_s;
    const Skipped skipped = WithSkips(text.toUtf8(), 1, true);
    Compare(text, skipped, true, false);
    for (CleanupCommand command :
         {CleanupCommand::RemoveCrLf, CleanupCommand::RemoveCr, CleanupCommand::RemoveLf}) {
        QVERIFY(!EvaluateRecipeUtf8(RecipeFor(command), skipped.Text(), {}).done);
    }
    for (CleanupCommand command : {CleanupCommand::RemoveSpaces, CleanupCommand::RemoveTabs})
        QVERIFY(EvaluateRecipeUtf8(RecipeFor(command), skipped.Text(), {}).done);
}

void TestRemovalUtf8::largeInPieces_data() {
    QTest::addColumn<bool>("scalar");
    QTest::newRow("vector pass") << false;
    QTest::newRow("portable pass") << true;
}

// Texts of several megabytes of mixed text, the hard cases written over the text around every
// nominal cut, against the UTF-16 removal in one pass.
void TestRemovalUtf8::largeInPieces() {
    QFETCH(bool, scalar);
    detail::UseScalarKernels(scalar);
    const QByteArray base =
        LongText(u"日本語のテキスト text\t12\r\n全角　空白 and\rlone\ncr\bx 😀"_s, 2'100'000).toUtf8();
    const QByteArray hard[] = {"\r\n", "\xE3\x80\x80", "\xF0\x9F\x98\x80", " ", "\r",
                               "\n",   "\b\t",         "\xE3\x80\x81"};
    const auto charStart = [](const QByteArray& b, qsizetype at) {
        while ((static_cast<unsigned char>(b[at]) & 0xC0) == 0x80)
            ++at;
        return at;
    };
    std::mt19937 random(7);
    for (int pieces : {2, 3, 5, 8}) {
        QByteArray utf8 = base;
        for (int k = 1; k < pieces; ++k) {
            // One hard case with the nominal cut inside it (after the CR of a CR LF, inside a
            // character), whole hard cases around it, then spaces up to the next character.
            const qsizetype cut = utf8.size() * k / pieces;
            const qsizetype from = charStart(utf8, cut - 8);
            const qsizetype to = charStart(utf8, from + 20);
            const QByteArray& across = hard[std::size_t(k) % 3];
            const qsizetype inside = 1 + k % (across.size() - 1);
            QByteArray run;
            const auto fill = [&](qsizetype upTo) {
                for (;;) {
                    const QByteArray& next = hard[random() % std::size(hard)];
                    if (run.size() + next.size() > upTo)
                        break;
                    run += next;
                }
                run.append(upTo - run.size(), ' ');
            };
            fill(cut - inside - from);
            run += across;
            fill(to - from);
            utf8.replace(from, to - from, run);
        }
        const QString text = QString::fromUtf8(utf8);
        QCOMPARE(text.toUtf8(), utf8);
        for (int every : {0, 150}) {
            const Skipped skipped = WithSkips(utf8, every);
            for (CleanupCommand command : kCommands) {
                const RemovalRecipe& recipe = RecipeFor(command);
                std::vector<QStringView> targets(recipe.targets.begin(), recipe.targets.end());
                const QString expected = RemoveChars(text, targets);
                for (int n : {1, pieces}) {
                    const std::optional<Utf8Removal> got =
                        detail::RemoveUtf8InPieces(recipe.targets, skipped.Text(), n);
                    QVERIFY(got.has_value());
                    QVERIFY2(
                        got->bytes == expected.toUtf8(),
                        qPrintable(
                            u"command %1, %2 pieces, skips every %3"_s.arg(int(command)).arg(n).arg(every)));
                    QCOMPARE(got->removedUnits, text.size() - expected.size());
                }
            }
        }
    }
    detail::UseScalarKernels(false);
}

QTEST_GUILESS_MAIN(TestRemovalUtf8)
#include "test_removal_utf8.moc"
