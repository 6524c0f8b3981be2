// The dialog as built: controls, captions, geometry, tab order, fonts, window kind; and the search shape.
#include "pane/exact_text_edit_internals.h"
#include "pane/japanese_font.h"
#include "platform/twips.h"
#include "replace_fixture.h"
#include "ui/replace_layout.h"

#include <QFontDatabase>
#include <QTest>

#include <vector>

using namespace trindle;
using test::FakeHost;
using namespace Qt::Literals::StringLiterals;

// Checks the replace dialog as a user first meets it, and the shape it takes when it is opened for
// a search. The dialog tests each build their own FakeHost, store "abc" in the upper pane, open
// the dialog with ReplaceCommand or SearchCommand and look its widgets up by object name, so no
// state passes from one test to the next. The two _data slots feed rows to the slots of the same
// name, which run once per row. twipsToPixels needs no dialog: it pins down the rounding on which
// pixel sizes such as 529 and 141 rest.
class TestReplaceLayout : public QObject {
    Q_OBJECT
private slots:
    void controls_data();
    void controls();
    void tabOrderAndFocus();
    void window();
    void fonts();
    void searchShape();
    void twipsToPixels_data();
    void twipsToPixels();
};

// Pixels at 15 twips to the pixel.
void TestReplaceLayout::controls_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("enabled");
    const auto row = [](const char* name, const char* className, const char* caption, QRect rect,
                        bool enabled) {
        // The row's name does double duty: controls() reads it back as the current data tag and
        // uses it as the object name of the widget to find, so it must match that name exactly.
        QTest::newRow(name) << QString::fromLatin1(className) << QString::fromUtf8(caption) << rect
                            << enabled;
    };
    row("Label1", "QLabel", "置き換え前の文字", {8, 5, 105, 17}, true);
    row("Text1", "trindle::platform::ExactTextEdit", "", {8, 21, 409, 89}, true);
    row("Label2", "QLabel", "置き換え後の文字", {8, 117, 105, 17}, true);
    row("Text2", "trindle::platform::ExactTextEdit", "", {8, 133, 409, 89}, false);
    row("Check1", "QCheckBox", "大文字小文字を区別しない(&U)", {8, 229, 201, 17}, true);
    row("Label3", "QLabel", "※最長60000文字まで", {400, 232, 121, 17}, true);
    row("Command1", "QPushButton", "置き換え(&R)", {424, 21, 97, 33}, false);
    row("Command2", "QPushButton", "リセット(&S)", {424, 61, 97, 33}, false);
    row("Command3", "QPushButton", "キャンセル(&T)", {424, 101, 97, 33}, true);
}

void TestReplaceLayout::controls() {
    QFETCH(QString, className);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(bool, enabled);

    FakeHost h;
    h.upper.StoreText(u"abc");
    h.ReplaceCommand();
    h.replacementBox()->setEnabled(false); // as built, before the replace command enables it
    QWidget* widget = h.control(QTest::currentDataTag());
    QVERIFY(widget);
    // The meta-object names the nearest class that declares Q_OBJECT. A button subclass without
    // the macro, such as AccessKeyPushButton, therefore still reports QPushButton.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    // One body serves every row because qobject_cast gives null for a widget of another class,
    // which skips that check. Check1 passes two of the casts, as a button for its caption and as a
    // check box for its state.
    if (auto* label = qobject_cast<QLabel*>(widget))
        QCOMPARE(label->text(), caption);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), caption);
    if (auto* checkBox = qobject_cast<QCheckBox*>(widget))
        QVERIFY(!checkBox->isChecked());
    if (auto* box = qobject_cast<platform::ExactTextEdit*>(widget))
        QVERIFY(box->IsEmpty());
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QVERIFY(!button->autoDefault()); // no default button
        QVERIFY(!button->isDefault());
    }
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->isEnabled(), enabled);
}

void TestReplaceLayout::tabOrderAndFocus() {
    FakeHost h;
    h.upper.StoreText(u"abc");
    h.ReplaceCommand();
    const QStringList controls{u"Text1"_s,    u"Command1"_s, u"Command2"_s,
                               u"Command3"_s, u"Text2"_s,    u"Check1"_s};
    QStringList order;
    QWidget* widget = h.findBox();
    // The focus chain is a ring that also holds the dialog and inner widgets, so names outside the
    // list are skipped. The test comes at the end of the loop because the walk starts on the
    // widget that ends it.
    do {
        if (controls.contains(widget->objectName()) && !order.contains(widget->objectName()))
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != h.findBox());
    QCOMPARE(order, controls);
    // The find box hands its focus to an inner widget, so the dialog reports the proxy and not the
    // box itself.
    QCOMPARE(h.dialog()->focusWidget(), h.findBox()->focusProxy());
}

void TestReplaceLayout::window() {
    FakeHost h;
    h.upper.StoreText(u"abc");
    h.ReplaceCommand();
    ui::frmReplace* dialog = h.dialog();
    QVERIFY(dialog->isWindow());
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("検索・置き換え"));
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(dialog->minimumSize(), QSize(529, 254));
    QCOMPARE(dialog->maximumSize(), QSize(529, 254));

    // No cancel button: Escape closes nothing, and Return clicks nothing.
    h.findBox()->StoreText(u"b");
    QTest::keyClick(h.button("Command2"), Qt::Key_Escape);
    QTest::keyClick(h.caseBox(), Qt::Key_Return);
    // The host is asked again because the dialog deletes itself on closing, and the local pointer
    // would stay non-null even then.
    QVERIFY(h.dialog());
    QCOMPARE(h.findBox()->Text(), u"b"_qs);
    QVERIFY(h.lower.IsEmpty());
}

void TestReplaceLayout::fonts() {
    FakeHost h;
    h.upper.StoreText(u"abc");
    h.ReplaceCommand();
    QStringList dialogFamilies;
    for (const char16_t* family : platform::kGothicFamilies)
        dialogFamilies << QString::fromUtf16(family);
    for (const char* name : {"Label1", "Label2", "Label3", "Check1", "Command1", "Command2", "Command3"}) {
        const QFont font = h.control(name)->font();
        // QFont::families() returns the list that was asked for, not the font found, so this holds
        // whatever fonts the machine has.
        QCOMPARE(font.families(), dialogFamilies);
        QCOMPARE(font.pointSize(), 9);
    }
    // The text widget draws with one family: the first of the list that is installed.
    QString expected = QStringLiteral("ＭＳ Ｐゴシック");
    // With none of the families installed, the name set above stays the expected one.
    for (const char16_t* family : platform::kPGothicFamilies) {
        if (QFontDatabase::hasFamily(QString::fromUtf16(family))) {
            expected = QString::fromUtf16(family);
            break;
        }
    }
    for (platform::ExactTextEdit* box : {h.findBox(), h.replacementBox()}) {
        // Scintilla writes the name without being told the buffer's size, so the buffer must be
        // long enough for it; reading then stops at the first zero byte.
        QByteArray family(256, '\0');
        platform::ScintillaOf(*box).SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT,
                                                  QsciScintillaBase::STYLE_DEFAULT, family.data());
        QCOMPARE(QString::fromUtf8(family.constData()), expected);
        // SendScintilla returns a long, hence the 9L it is compared with.
        QCOMPARE(ScintillaOf(*box).SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE,
                                                 QsciScintillaBase::STYLE_DEFAULT),
                 9L);
    }
}

void TestReplaceLayout::searchShape() {
    FakeHost h;
    h.upper.StoreText(u"abc");
    h.SearchCommand();
    ui::frmReplace* dialog = h.dialog();
    QCOMPARE(h.control<QLabel>("Label1")->text(), QStringLiteral("検索文字"));
    QCOMPARE(h.button("Command1")->text(), QStringLiteral("検索(&L)"));
    QCOMPARE(h.control("Label2")->geometry(), QRect(8, 296, 105, 17));
    QCOMPARE(h.replacementBox()->geometry(), QRect(8, 200, 409, 89));
    QVERIFY(!h.replacementBox()->isEnabled());
    // The check box moves up from 229 to 117, the place Label2 has in the replace shape. It ends
    // at 134, inside the height of 141.
    QCOMPARE(h.caseBox()->geometry(), QRect(8, 117, 201, 17));
    QCOMPARE(h.findBox()->geometry(), QRect(8, 21, 409, 89));
    // Label3 keeps its place from the replace shape; at 232 it already lies below the shortened
    // client area.
    QCOMPARE(h.control("Label3")->geometry(), QRect(400, 232, 121, 17));
    // 2600 twips outside, a client area 2120 twips high; the same width, the same top-left corner.
    QCOMPARE(dialog->minimumSize(), QSize(529, 141));
    QCOMPARE(dialog->maximumSize(), QSize(529, 141));
    QCOMPARE(dialog->size(), QSize(529, 141));

    // The controls of the search lie inside the client area; the replacement box does not, and what
    // lies outside is hidden, so that no screen reader counts it as showing.
    for (const char* name : {"Label1", "Text1", "Check1", "Command1", "Command2", "Command3"}) {
        // QVERIFY2 prints the control's name, without which a failure in the loop would not show
        // which one it was.
        QVERIFY2(dialog->rect().contains(h.control(name)->geometry()), name);
        QVERIFY2(h.control(name)->isVisible(), name);
    }
    for (const char* name : {"Label2", "Text2", "Label3"}) {
        QVERIFY2(!dialog->rect().intersects(h.control(name)->geometry()), name);
        QVERIFY2(!h.control(name)->isVisible(), name);
    }
}

void TestReplaceLayout::twipsToPixels_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    // Whole twips divided by 15 never fall on an exact half: 7 gives 0.47 and 8 gives 0.53, so
    // these two rows fix the rounding. 4435 gives 295.67 and must become 296.
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("7 rounds down") << 7 << 0;
    QTest::newRow("8 rounds up") << 8 << 1;
    QTest::newRow("7935") << 7935 << 529;
    QTest::newRow("2120") << 2120 << 141;
    QTest::newRow("4435") << 4435 << 296;
}

void TestReplaceLayout::twipsToPixels() {
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(platform::TwipsToPixels(twips), pixels);
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestReplaceLayout)
#include "test_replace_layout.moc"
