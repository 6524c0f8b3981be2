// Out of memory during a store: the widget ends holding either the new text or exactly what it held
// before, stays readable and editable, and a store that failed reports no change.
//
// This binary replaces the global operator new with one that runs out after a budget, which is how
// Scintilla's own buffers (and only C++ allocations: Qt's strings use malloc) meet a full address
// space. Each case stores once under every budget from nothing to plenty.
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// While armed, an allocation that would take the bytes allocated since arming (less those freed,
// whenever they were allocated) beyond the budget fails.
bool gArmed = false;
std::int64_t gBudget = 0;
std::int64_t gUsed = 0;

void* Allocate(std::size_t size) {
    if (gArmed && gUsed + std::int64_t(size) > gBudget)
        throw std::bad_alloc();
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    if (gArmed)
        gUsed += std::int64_t(malloc_usable_size(p));
    return p;
}

void Release(void* p) noexcept {
    if (p != nullptr && gArmed)
        gUsed -= std::int64_t(malloc_usable_size(p));
    std::free(p);
}

struct Budget {
    explicit Budget(std::int64_t bytes) {
        gBudget = bytes;
        gUsed = 0;
        gArmed = true;
    }
    ~Budget() { gArmed = false; }
};

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

using trindle::platform::ExactTextEdit;
using trindle::platform::kUndoLimitUnits;
using namespace Qt::Literals::StringLiterals;

namespace {

QString Lines(int count, const QString& line) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += line + QString::number(i) + (i % 3 == 0 ? u"\r\n"_s : i % 3 == 1 ? u"\n"_s : u"\r"_s);
    return text;
}

void TypeAtTheEnd(ExactTextEdit& edit, const QString& letter) {
    edit.SetSelection(edit.TextLength(), 0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, letter);
    QCoreApplication::sendEvent(&ScintillaOf(edit), &press);
}

} // namespace

class TestExactTextEditMemory : public QObject {
    Q_OBJECT
private slots:
    void storeCompletesOrChangesNothing_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("steps");
        const QString small = Lines(1000, QString::fromUtf16(u"short 日本語 "));
        const QString large =
            Lines(4000, QString::fromUtf16(u"a longer line of text, 日本語のテキスト \U0001F600 "));
        QTest::newRow("small over large") << large << small << 150;
        QTest::newRow("large over small") << small << large << 150;
        QTest::newRow("large over empty") << QString() << large << 150;
        QTest::newRow("one long line over lines") << small << QString(100000, QLatin1Char('w')) << 150;
        QTest::newRow("lines over one long line") << QString(100000, QLatin1Char('w')) << small << 150;
        // The line indexes outgrow the text.
        QTest::newRow("many short lines") << small << QStringLiteral("a\n").repeated(1 << 20) << 150;
        // Beyond the undo limit the store keeps no copies for undo.
        QString huge = QString(79, QLatin1Char('h')) + u"\r\n";
        huge = huge.repeated(kUndoLimitUnits / huge.size() + 1);
        QTest::newRow("beyond the undo limit") << small << huge << 8;
    }
    void storeCompletesOrChangesNothing() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, steps);
        const std::int64_t plenty = 3 * 3 * (before.size() + after.size()) + (4 << 20);
        int failed = 0;
        int stored = 0;
        for (std::int64_t budget = 0; budget <= plenty; budget += plenty / steps) {
            ExactTextEdit edit;
            edit.StoreText(before);
            QSignalSpy changed(&edit, &ExactTextEdit::changed);
            bool threw = false;
            try {
                Budget limit(budget);
                edit.StoreText(after);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            const QString expected = threw ? before : after;
            const QByteArray where = "budget " + QByteArray::number(budget);
            QVERIFY2(edit.TextLength() == expected.size(), where.constData());
            QVERIFY2(edit.Text() == expected, where.constData());
            QVERIFY2(changed.count() == (threw ? 0 : 1), where.constData());
            // Still editable, and the length follows.
            TypeAtTheEnd(edit, QStringLiteral("z"));
            QVERIFY2(edit.Text() == expected + u"z", where.constData());
            QVERIFY2(edit.TextLength() == expected.size() + 1, where.constData());
            (threw ? failed : stored) += 1;
        }
        // The range of budgets reached both outcomes.
        QVERIFY(failed > 0);
        QVERIFY(stored > 0);
    }
};

QTEST_MAIN(TestExactTextEditMemory)
#include "test_exact_text_edit_memory.moc"
