// Removal, counting and the six clean-up recipes.
#include "engine/text_engine.h"
#include "engine/unit_kernels.h"

#include <QStringList>
#include <QTest>

using namespace trindle::engine;

namespace {

constexpr char16_t cr = u'\r', lf = u'\n';

// Takes the length from the list rather than from a terminator, so a NUL is kept as an ordinary
// unit: {0, '\t', 0} gives a string of size 3. The units are copied into the QString, so the
// result outlives the list. The cast relies on QChar holding exactly one char16_t.
QString Units(std::initializer_list<char16_t> list) {
    return QString(reinterpret_cast<const QChar*>(std::data(list)), qsizetype(list.size()));
}

// The views point into the strings of `targets`, which the caller keeps alive for the whole call.
// Their order is the order of the list, which the rows with several targets depend on.
QString Remove(const QString& text, const QStringList& targets) {
    std::vector<QStringView> views(targets.begin(), targets.end());
    return RemoveChars(text, views);
}

} // namespace

// Data-driven tests in the QtTest manner: each _data slot fills a table and the slot of the same
// name runs once per row. The end of a row's name is more than a label, as init() reads it to
// choose the kernels.
class TestRemoval : public QObject {
    Q_OBJECT
private slots:
    // Runs before every row. A slot without a table has a null tag, which becomes an empty
    // QByteArray, so it runs with the scalar switch off, as do the evaluateRecipe rows, whose
    // names carry no suffix.
    void init() { detail::UseScalarKernels(QByteArray(QTest::currentDataTag()).endsWith("(scalar)")); }
    // Also runs after a row that failed, where QCOMPARE has already returned from the test, so the
    // scalar setting can't leak into what runs next.
    void cleanup() { detail::UseScalarKernels(false); }

    void removeChars_data();
    void removeChars();
    void countChars_data();
    void countChars();
    void recipeTable();
    void evaluateRecipe_data();
    void evaluateRecipe();
    void evaluateWithoutCallback();
};

// Each row runs with the vector kernels and again with the portable ones.
void TestRemoval::removeChars_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QString>("expected");
    const QStringList spaces{u"\u3000"_qs, u" "_qs};
    // Twelve units repeated 40 times, 480 in all, with one space and one tab in each twelve.
    // Removing either leaves 440, and the hits fall at changing places within a sixteen-unit
    // block.
    const QString longPlain = QString(u"いろはにほへと abc\t"_qs).repeated(40);
    // Block positions in these rows are worked out by hand. After 15 x's the CR is unit 15 and the
    // LF unit 16. With "ab" in front and 13 x's between the pairs, the second pair is again at 15
    // and 16, counted from the first pair's CR; with 5 x's it is at 7 and 8. Changing a length
    // moves the pair off the boundary.
    struct Row {
        const char* name;
        QString text;
        QStringList targets;
        QString expected;
    } rows[] = {
        {"both spaces", Units({'a', 0x3000, 'b', ' ', 'c'}), spaces, u"abc"_qs},
        {"no target: unchanged copy", u"a\tb"_qs, spaces, u"a\tb"_qs},
        {"CR LF pass does not rescan", Units({cr, cr, lf, lf}), {u"\r\n"_qs}, Units({cr, lf})},
        {"lone CR and LF stay", Units({'a', cr, 'b', lf, 'c'}), {u"\r\n"_qs}, Units({'a', cr, 'b', lf, 'c'})},
        {"remove CR keeps LF", Units({'a', cr, lf, 'b'}), {u"\r"_qs}, Units({'a', lf, 'b'})},
        {"remove LF keeps CR", Units({'a', cr, lf, 'b'}), {u"\n"_qs}, Units({'a', cr, 'b'})},
        {"NUL units are ordinary", Units({0, '\t', 0}), {u"\t"_qs}, Units({0, 0})},
        {"empty text", QString(), spaces, QString()},
        {"everything removed", u"\t\t\t"_qs, {u"\t"_qs}, QString()},
        {"pair across the vector width",
         QString(15, u'x') + u"\r\n"_qs + QString(20, u'y'),
         {u"\r\n"_qs},
         QString(15, u'x') + QString(20, u'y')},
        // The removal compacts from the first pair on; the second one then straddles a block of
        // sixteen units, or the middle of one, counted from there.
        {"second pair across a vector block",
         u"ab\r\n"_qs + QString(13, u'x') + u"\r\n"_qs + QString(20, u'y'),
         {u"\r\n"_qs},
         u"ab"_qs + QString(13, u'x') + QString(20, u'y')},
        {"second pair across half a vector block",
         u"ab\r\n"_qs + QString(5, u'x') + u"\r\n"_qs + QString(20, u'y'),
         {u"\r\n"_qs},
         u"ab"_qs + QString(5, u'x') + QString(20, u'y')},
        {"long text, tabs", longPlain, {u"\t"_qs}, QString(u"いろはにほへと abc"_qs).repeated(40)},
        {"long text, spaces", longPlain, spaces, QString(u"いろはにほへとabc\t"_qs).repeated(40)},
        {"equal-unit pair, left to right", u"aaaaa"_qs, {u"aa"_qs}, u"a"_qs},
        {"longer target, no rescan", u"abcabcab"_qs + u"cc"_qs, {u"abc"_qs}, u"c"_qs},
        {"targets in order", u"a b"_qs, {u"a"_qs, u" "_qs, u"b"_qs}, QString()},
        {"empty target removes nothing", u"ab"_qs, {QString()}, u"ab"_qs},
    };
    for (const Row& row : rows) {
        // The suffix must go on ending in "(scalar)", the text init() looks for; otherwise both
        // rows would run with the same kernels.
        for (const char* suffix : {"", " (scalar)"})
            QTest::newRow(QByteArray(row.name).append(suffix).constData())
                << row.text << row.targets << row.expected;
    }
}

void TestRemoval::removeChars() {
    QFETCH(QString, text);
    QFETCH(QStringList, targets);
    QFETCH(QString, expected);
    // QString's == treats null and empty as equal, so the rows expecting QString() accept either.
    QCOMPARE(Remove(text, targets), expected);
}

void TestRemoval::countChars_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // The expected count is the size less two for each CR LF: CR CR LF LF has one pair, so 4 - 2 =
    // 2. The nine-unit line repeated 30 times gives 270 - 60 = 210, and its pairs drift through
    // the blocks; one has its CR at unit 79 and its LF at 80. In the last row the CR is unit 31,
    // the end of a block, with nothing after it to pair with.
    struct Row {
        const char* name;
        QString text;
        int expected;
    } rows[] = {
        {"empty", QString(), 0},
        {"lone CR counts", Units({'a', cr, 'b'}), 3},
        {"CR LF does not", Units({'a', cr, lf, 'b'}), 2},
        {"CR CR LF LF", Units({cr, cr, lf, lf}), 2},
        {"LF CR is no pair", Units({lf, cr}), 2},
        {"surrogate pair counts two", u"😀"_qs, 2},
        {"pairs across vector blocks", QString(u"abcdefg\r\n"_qs).repeated(30), 7 * 30},
        {"text ends in CR", QString(31, u'a') + u"\r"_qs, 32},
    };
    for (const Row& row : rows) {
        for (const char* suffix : {"", " (scalar)"})
            QTest::newRow(QByteArray(row.name).append(suffix).constData()) << row.text << row.expected;
    }
}

void TestRemoval::countChars() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(CountChars(text), expected);
}

void TestRemoval::recipeTable() {
    // CR and LF removal have a question in place of a pre-test, so they give a result even when
    // there is nothing to remove. The other four have a pre-test and no question.
    struct Row {
        CleanupCommand command;
        QStringList targets;
        QStringList preTest;
        QString question;
    } rows[] = {
        {CleanupCommand::RemoveSpaces, {u"\u3000"_qs, u" "_qs}, {u"\u3000"_qs, u" "_qs}, {}},
        {CleanupCommand::RemoveCrLf, {u"\r\n"_qs}, {u"\r\n"_qs}, {}},
        {CleanupCommand::RemoveCr,
         {u"\r"_qs},
         {},
         u"「CrLf」があります、改行が「Lf」として残りますがよろしいですか？"_qs},
        {CleanupCommand::RemoveLf,
         {u"\n"_qs},
         {},
         u"「CrLf」があります、改行が「Cr」として残りますがよろしいですか？"_qs},
        {CleanupCommand::RemoveBackspaces, {u"\b"_qs}, {u"\b"_qs}, {}},
        {CleanupCommand::RemoveTabs, {u"\t"_qs}, {u"\t"_qs}, {}},
    };
    for (const Row& row : rows) {
        const RemovalRecipe& recipe = RecipeFor(row.command);
        // Copied into QStringLists so that one comparison covers number, content and order.
        QCOMPARE(QStringList(recipe.targets.begin(), recipe.targets.end()), row.targets);
        QCOMPARE(QStringList(recipe.preTest.begin(), recipe.preTest.end()), row.preTest);
        QCOMPARE(recipe.confirmation, row.question);
    }
}

void TestRemoval::evaluateRecipe_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    // Null and empty differ here: QString() expects no result at all, while u""_qs expects a
    // result that is empty. Swapping one for the other changes what the row tests.
    QTest::addColumn<QString>("expected"); // null: no result
    const auto add = [](const char* name, CleanupCommand c, const QString& text, bool answer, bool asked,
                        const QString& expected) {
        QTest::newRow(name) << int(c) << text << answer << asked << expected;
    };
    // Neither the tab nor U+00A0 is a target, so the pre-test finds nothing.
    add("spaces: none there, no result", CleanupCommand::RemoveSpaces, u"a\tb\u00a0c"_qs, true, false,
        QString());
    add("spaces: removed", CleanupCommand::RemoveSpaces, Units({'a', 0x3000, 'b', ' ', 'c'}), true, false,
        u"abc"_qs);
    add("spaces: full-width only, all removed", CleanupCommand::RemoveSpaces, QString(3, QChar(0x3000)), true,
        false, u""_qs);
    add("spaces: full-width only among text", CleanupCommand::RemoveSpaces, Units({'a', 0x3000, 0x3000, 'b'}),
        true, false, u"ab"_qs);
    // The pre-test looks for the pair, not for its units, so a lone CR and a lone LF don't satisfy
    // it.
    add("CR LF: lone units only, no result", CleanupCommand::RemoveCrLf, Units({'a', cr, 'b', lf, 'c'}), true,
        false, QString());
    add("CR with a pair, Yes", CleanupCommand::RemoveCr, Units({'a', cr, lf, 'b'}), true, true,
        Units({'a', lf, 'b'}));
    add("CR with a pair, No", CleanupCommand::RemoveCr, Units({'a', cr, lf, 'b'}), false, true, QString());
    add("LF with a pair, Yes", CleanupCommand::RemoveLf, Units({'a', cr, lf, 'b'}), true, true,
        Units({'a', cr, 'b'}));
    // The answer is set to No on purpose: were the question asked here, the result would be lost
    // and the row would fail.
    add("CR alone: no question", CleanupCommand::RemoveCr, Units({'a', cr, 'b'}), false, false, u"ab"_qs);
    add("CR absent: unchanged copy", CleanupCommand::RemoveCr, Units({'a', lf, 'b'}), false, false,
        Units({'a', lf, 'b'}));
    // No pre-test stands in the way, so even empty text yields a result, which must be told apart
    // from none.
    add("LF on empty text: empty result", CleanupCommand::RemoveLf, u""_qs, false, false, u""_qs);
    add("backspaces: none, no result", CleanupCommand::RemoveBackspaces, u"abc"_qs, true, false, QString());
    add("backspaces: removed", CleanupCommand::RemoveBackspaces, u"a\bb\b"_qs, true, false, u"ab"_qs);
    add("tabs: removed", CleanupCommand::RemoveTabs, u"\ta\tb"_qs, true, false, u"ab"_qs);
}

void TestRemoval::evaluateRecipe() {
    QFETCH(int, command);
    QFETCH(QString, text);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(QString, expected);
    const RemovalRecipe& recipe = RecipeFor(CleanupCommand(command));
    QStringList questions;
    // The callback records each question before answering, so the test sees both whether it was
    // asked and its exact wording.
    const std::optional<QString> result = EvaluateRecipe(recipe, text, [&](QStringView question) {
        questions.append(question.toString());
        return answer;
    });
    // Comparing whole lists also catches a question asked twice.
    QCOMPARE(questions, asked ? QStringList{recipe.confirmation} : QStringList{});
    // Must come before the value is compared: a mismatch returns here, and the check below then
    // only skips rows that rightly have no result.
    QCOMPARE(result.has_value(), !expected.isNull());
    if (result)
        QCOMPARE(*result, expected);
}

// An empty callback counts as No when a question is due: "a\r\nb" holds a pair, so there is no
// result. "a\rb" raises no question, so the CR is removed as usual.
void TestRemoval::evaluateWithoutCallback() {
    const RemovalRecipe& recipe = RecipeFor(CleanupCommand::RemoveCr);
    QVERIFY(!EvaluateRecipe(recipe, u"a\r\nb"_qs, {}).has_value());
    QCOMPARE(EvaluateRecipe(recipe, u"a\rb"_qs, {}), std::optional<QString>(u"ab"_qs));
}

// No application object is created, so tests added here can't rely on one, for instance for an
// event loop.
QTEST_APPLESS_MAIN(TestRemoval)
#include "test_removal.moc"
