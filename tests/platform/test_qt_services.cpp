// The Qt side of the platform services: the make-up of the message boxes, Qt's Japanese buttons, and
// the clipboard keeping a text unit for unit.
#include "platform/japanese_translation.h"
#include "platform/qt_clipboard.h"
#include "platform/qt_message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string_view>

using namespace std::literals;
using namespace Qt::Literals::StringLiterals;
using trindle::platform::MessageKind;
using trindle::platform::QtMessageBoxes;

// Rows and QFETCH carry their values as meta-types, so the enum is declared as one; the macro has
// to stand at global scope.
Q_DECLARE_METATYPE(trindle::platform::MessageKind)

class TestQtServices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void boxes_data();
    void boxes();
    void questionDefaultsToYesAndEscapeCancels();
    void boxStaysOnTopWhileAWindowOfOursDoes();
    void boxGoesWithItsParent_data();
    void boxGoesWithItsParent();
    void clipboardKeepsEveryUnit();
    void clipboardWithoutTextReadsEmpty();
};

void TestQtServices::initTestCase() {
    // QtTest runs this slot first and skips the tests if it fails; the Japanese labels that
    // boxes() expects depend on it.
    QVERIFY(trindle::platform::InstallJapaneseTranslation(*QCoreApplication::instance()));
}

void TestQtServices::boxes_data() {
    QTest::addColumn<MessageKind>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");

    QTest::newRow("warning") << MessageKind::Warning << int(QMessageBox::Warning) << QStringList{u"OK"_s};
    QTest::newRow("information") << MessageKind::Information << int(QMessageBox::Information)
                                 << QStringList{u"OK"_s};
    // The ampersand that marks a button's shortcut letter is part of its text(), so the expected
    // labels carry it too.
    QTest::newRow("question") << MessageKind::Question << int(QMessageBox::Question)
                              << QStringList{u"はい(&Y)"_s, u"いいえ(&N)"_s, u"キャンセル"_s};
}

void TestQtServices::boxes() {
    QFETCH(MessageKind, kind);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    // Markup in a message stays plain text.
    const QString text = QStringLiteral("<b>a</b> & 文字");
    auto box = QtMessageBoxes::Build(kind, text, nullptr);
    QCOMPARE(box->windowTitle(), QStringLiteral("Trindle"));
    QCOMPARE(box->text(), text);
    // The text comparison above cannot show this: text() returns the same string under automatic
    // detection, which would draw the <b> as bold.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(int(box->icon()), icon);
    QStringList shown;
    for (QAbstractButton* b : box->buttons())
        shown << b->text();
    // Both lists are sorted, so the test fixes which labels the box has but not the order it lays
    // them out in.
    shown.sort();
    buttons.sort();
    QCOMPARE(shown, buttons);
}

void TestQtServices::questionDefaultsToYesAndEscapeCancels() {
    auto box = QtMessageBoxes::Build(MessageKind::Question, QStringLiteral("?"), nullptr);
    // QCOMPARE wants both sides of one type: defaultButton() gives a QPushButton, button() a
    // QAbstractButton.
    QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Yes));
    QCOMPARE(box->escapeButton(), box->button(QMessageBox::Cancel));
}

// A box shown while the always-on-top search dialog is open would open under it, unseen, and block
// every window: it stays on top then too, and only then.
void TestQtServices::boxStaysOnTopWhileAWindowOfOursDoes() {
    // Builds a new box on each call, so the answer reflects the windows visible at that moment.
    const auto onTop = [] {
        return QtMessageBoxes::Build(MessageKind::Question, QStringLiteral("?"), nullptr)
            ->windowFlags()
            .testFlag(Qt::WindowStaysOnTopHint);
    };
    QWidget ordinary;
    ordinary.show();
    QVERIFY(!onTop());
    QWidget dialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    QVERIFY(!onTop()); // built, not shown
    dialog.show();
    QVERIFY(onTop());
    // The ordinary window is still visible here, so the change in the answer comes from hiding the
    // dialog alone.
    dialog.hide();
    QVERIFY(!onTop());
}

void TestQtServices::boxGoesWithItsParent_data() {
    QTest::addColumn<MessageKind>("kind");
    QTest::newRow("warning") << MessageKind::Warning;
    QTest::newRow("information") << MessageKind::Information;
    QTest::newRow("question") << MessageKind::Question;
}

// The window a box belongs to is destroyed while the box waits: the box goes with it, and the call
// returns (a question as Cancel) without touching the box again.
void TestQtServices::boxGoesWithItsParent() {
    QFETCH(MessageKind, kind);
    // On the heap because the timer callback deletes it while the box call further down is still
    // running.
    auto* parent = new QWidget;
    parent->show();
    QtMessageBoxes boxes(parent);
    bool shownWhenDestroyed = false;
    // Queued before the box opens, but it can fire only in an event loop, and the first to run is
    // the box's own nested one. So the parent dies in the middle of the wait.
    QTimer::singleShot(0, parent, [parent, &shownWhenDestroyed] {
        // Noted before the delete, which takes the box away. Without it the test would also pass
        // if the call returned without ever showing a box.
        shownWhenDestroyed = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        delete parent;
    });
    switch (kind) {
    case MessageKind::Warning:
        boxes.Warning(QStringLiteral("w"));
        break;
    case MessageKind::Information:
        boxes.Information(QStringLiteral("i"));
        break;
    case MessageKind::Question:
        // No button is pressed, so the answer can come only from the box's disappearance.
        QCOMPARE(boxes.Question(QStringLiteral("q")), trindle::platform::Answer::Cancel);
        break;
    }
    QVERIFY(shownWhenDestroyed);
}

void TestQtServices::clipboardKeepsEveryUnit() {
    // The sv suffix keeps the length, 19 units with the emoji as two; a plain pointer would end at
    // the NUL after "d".
    const std::u16string_view units = u"a\r\nb\rc\nd\0e\bf\tg\u3000h \U0001F600"sv;
    const QString text(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
    trindle::platform::QtClipboard clipboard;
    clipboard.Clear();
    clipboard.SetText(text);
    QCOMPARE(clipboard.Text(), text);
    // Read through Qt as well, so a change made in SetText and undone in Text would still show.
    QCOMPARE(QApplication::clipboard()->text(), text);
}

void TestQtServices::clipboardWithoutTextReadsEmpty() {
    trindle::platform::QtClipboard clipboard;
    // A text goes in first, so that the empty reading below is the work of Clear.
    clipboard.SetText(QStringLiteral("x"));
    clipboard.Clear();
    QCOMPARE(clipboard.Text(), QString());
    auto* image = new QMimeData;
    image->setImageData(QImage(2, 2, QImage::Format_RGB32));
    // The clipboard takes ownership of the data, so the test must not delete it. It now holds an
    // image and no text, which has to read as empty.
    QApplication::clipboard()->setMimeData(image);
    QCOMPARE(clipboard.Text(), QString());
}

QTEST_MAIN(TestQtServices)
#include "test_qt_services.moc"
