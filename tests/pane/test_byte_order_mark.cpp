// U+FEFF is a character like any other: at the start of a text, in its middle and at its end it
// survives every way text goes into a pane or a box and every way it comes out. (Qt's UTF-8
// decoders take a leading EF BB BF for a signature and drop it.)
#include "encoding/icu_code_page_converter.h"
#include "encoding/utf8_decode.h"
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"
#include "platform/qt_clipboard.h"
#include "tests/key_events.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace Qt::Literals::StringLiterals;
using trindle::platform::ExactTextEdit;
using trindle::platform::ExactTextEditInternals;
using trindle::testing::SendKey;

Q_DECLARE_METATYPE(QClipboard::Mode)

namespace {

// The middle click's X selection, opened for the test.
class ProbeEdit : public ExactTextEdit {
public:
    QMimeData selection;

protected:
    const QMimeData* SelectionMimeData() const override { return &selection; }
};

enum class Way {
    StoreAndRead,      // StoreText, then Text(), TextLength() and SelText() of the whole text
    SelectionInside,   // SelText() of the text standing inside a longer one
    Find,              // the position a search finds in Text() selects the same characters
    InputMethodCommit, // the input method commits the text
    Paste,             // Ctrl+V of the program's own clipboard
    PasteOtherProgram, // paste of the UTF-8 bytes another program offers
    MiddleClick,       // the X selection pasted by a middle click
    Drop,              // dropped as another program's UTF-8 bytes
    Copy,              // Ctrl+C, and the data of a drag or the X selection
    ClipboardService,  // the windows' clipboard service, there and back
    FileOpenAndSave,   // a UTF-8 file's bytes through the code page, the pane and back
};

QMimeData* OtherProgramsData(const QString& text) {
    auto* data = new QMimeData;
    data->setData(u"text/plain;charset=utf-8"_s, text.toUtf8());
    return data;
}

QPoint PointOf(const ExactTextEdit& edit, long bytePos) {
    return QPoint(
        int(ScintillaOf(edit).SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, bytePos)),
        int(ScintillaOf(edit).SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, bytePos)) + 2);
}

// Whether some program owns the clipboard (or the X selection), asked of the X server itself: Qt
// learns of a new owner only later, and xclip takes the selection after it has read its input.
bool SelectionOwned(QClipboard::Mode mode) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_atom_t selection = XCB_ATOM_PRIMARY;
    if (mode == QClipboard::Clipboard) {
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
        selection = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    xcb_disconnect(c);
    return owned;
}

} // namespace

class TestByteOrderMark : public QObject {
    Q_OBJECT
private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    void everyWayInAndOut_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("text");
        const std::pair<const char*, QString> places[] = {
            {"at the start", u"\uFEFFX"_s},
            {"in the middle", u"X\uFEFFY"_s},
            {"at the end", u"XY\uFEFF"_s},
            {"start, middle and end", u"\uFEFFX\uFEFFY\uFEFF"_s},
            {"two at the start", u"\uFEFF\uFEFF\r\n"_s},
            {"alone", u"\uFEFF"_s},
        };
        const std::pair<const char*, Way> ways[] = {
            {"store and read", Way::StoreAndRead},
            {"selection inside", Way::SelectionInside},
            {"find", Way::Find},
            {"input method", Way::InputMethodCommit},
            {"paste", Way::Paste},
            {"paste from another program", Way::PasteOtherProgram},
            {"middle click", Way::MiddleClick},
            {"drop", Way::Drop},
            {"copy", Way::Copy},
            {"clipboard service", Way::ClipboardService},
            {"file open and save", Way::FileOpenAndSave},
        };
        for (const auto& [wayName, way] : ways) {
            for (const auto& [placeName, text] : places)
                QTest::addRow("%s, %s", wayName, placeName) << way << text;
        }
    }
    void everyWayInAndOut() {
        QFETCH(Way, way);
        QFETCH(QString, text);
        ProbeEdit edit;
        edit.resize(400, 200);
        switch (way) {
        case Way::StoreAndRead:
            edit.StoreText(text);
            QCOMPARE(edit.Text(), text);
            QCOMPARE(edit.TextLength(), text.size());
            edit.SetSelection(0, edit.TextLength());
            QCOMPARE(edit.SelText(), text);
            break;
        case Way::SelectionInside:
            edit.StoreText(QString(u"<"_s + text + u">"_s));
            edit.SetSelection(1, qint32(text.size()));
            QCOMPARE(edit.SelText(), text);
            break;
        case Way::Find: {
            // The search finds in Text() and selects by position: both must count the mark.
            edit.StoreText(QString(text + u"#"_s));
            const qint32 at = qint32(edit.Text().indexOf(u'#'));
            edit.SetSelection(at, 1);
            QCOMPARE(edit.SelText(), u"#"_s);
            QCOMPARE(at, text.size());
            break;
        }
        case Way::InputMethodCommit: {
            edit.StoreText(u"<>");
            edit.SetSelection(1, 0);
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QCoreApplication::sendEvent(&ScintillaOf(edit), &commit);
            QCOMPARE(edit.Text(), u"<"_s + text + u">"_s);
            break;
        }
        case Way::Paste: {
            auto* data = new QMimeData;
            data->setText(text);
            QGuiApplication::clipboard()->setMimeData(data);
            SendKey(&ScintillaOf(edit), Qt::Key_V, Qt::ControlModifier, u"\x16"_s);
            QCOMPARE(edit.Text(), text);
            break;
        }
        case Way::PasteOtherProgram:
            QGuiApplication::clipboard()->setMimeData(OtherProgramsData(text));
            edit.paste();
            QCOMPARE(edit.Text(), text);
            break;
        case Way::MiddleClick:
            edit.show();
            QVERIFY(QTest::qWaitForWindowExposed(&edit));
            edit.StoreText(u"ab");
            edit.selection.setText(text);
            QTest::mouseClick(ScintillaOf(edit).viewport(), Qt::MiddleButton, {}, PointOf(edit, 1));
            QCOMPARE(edit.Text(), u"a"_s + text + u"b"_s);
            break;
        case Way::Drop: {
            edit.show();
            QVERIFY(QTest::qWaitForWindowExposed(&edit));
            edit.StoreText(u"ab");
            std::unique_ptr<QMimeData> data(OtherProgramsData(text));
            const QPointF at = PointOf(edit, 1);
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QCoreApplication::sendEvent(ScintillaOf(edit).viewport(), &enter);
            QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QCoreApplication::sendEvent(ScintillaOf(edit).viewport(), &drop);
            QCOMPARE(edit.Text(), u"a"_s + text + u"b"_s);
            break;
        }
        case Way::Copy: {
            edit.StoreText(text);
            edit.SetSelection(0, edit.TextLength());
            SendKey(&ScintillaOf(edit), Qt::Key_C, Qt::ControlModifier, u"\x03"_s);
            QCOMPARE(QGuiApplication::clipboard()->text(), text);
            std::unique_ptr<QMimeData> drag = ExactTextEditInternals::DragData(edit);
            QCOMPARE(drag->text(), text);
            break;
        }
        case Way::ClipboardService: {
            trindle::platform::QtClipboard clipboard;
            clipboard.SetText(text);
            QCOMPARE(clipboard.Text(), text);
            QGuiApplication::clipboard()->setMimeData(OtherProgramsData(text));
            QCOMPARE(clipboard.Text(), text);
            break;
        }
        case Way::FileOpenAndSave: {
            const trindle::platform::IcuCodePageConverter utf8(QByteArrayLiteral("UTF-8"));
            const QByteArray file = text.toUtf8();
            edit.StoreText(utf8.ToText(file));
            QCOMPARE(edit.TextLength(), text.size());
            QCOMPARE(utf8.FromText(edit.Text()), file);
            break;
        }
        }
    }

    // The decoder on its own: a leading mark is kept, invalid bytes still read as U+FFFD.
    void decodeKeepsEveryCharacter_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << u"\uFEFF"_s;
        QTest::newRow("mark, then invalid bytes") << QByteArray("\xEF\xBB\xBF\xFF"
                                                                "a")
                                                  << u"\uFEFF\uFFFDa"_s;
        QTest::newRow("NUL after the mark") << QByteArray("\xEF\xBB\xBF\0x", 5) << u"\uFEFF\0x"_s;
        QTest::newRow("no mark") << QByteArray("a\xE6\x97\xA5") << u"a日"_s;
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void decodeKeepsEveryCharacter() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(trindle::platform::DecodeUtf8(bytes), expected);
    }

    // Under X11, another program's clipboard and X selection as the panes read them: offered as
    // UTF8_STRING alone (xclip's default, and what xterm and other Qt programs offer first), under a
    // target that names its charset, and a text large enough that xclip sends it in pieces (INCR).
    // xclip serves the selection from the background until another owner takes it.
    void otherProgramsXSelection_data() {
        QTest::addColumn<QClipboard::Mode>("mode");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        const QString marks = u"\uFEFFX\uFEFFY\uFEFF"_s;
        QTest::newRow("clipboard, UTF8_STRING alone") << QClipboard::Clipboard << QString() << marks;
        QTest::newRow("clipboard, charset target")
            << QClipboard::Clipboard << u"text/plain;charset=utf-8"_s << marks;
        QTest::newRow("X selection, UTF8_STRING alone") << QClipboard::Selection << QString() << marks;
        QTest::newRow("X selection, charset target")
            << QClipboard::Selection << u"text/plain;charset=utf-8"_s << marks;
        // 10 MB of UTF-8 whose three-byte characters fall across the pieces' edges.
        QString large = u"\uFEFF"_s;
        while (large.size() < 3'500'000)
            large += u"日本\uFEFFa\r\n"_s;
        QTest::newRow("clipboard, 10 MB in pieces") << QClipboard::Clipboard << QString() << large;
        QTest::newRow("X selection, 10 MB in pieces") << QClipboard::Selection << QString() << large;
    }
    void otherProgramsXSelection() {
        QFETCH(QClipboard::Mode, mode);
        QFETCH(QString, target);
        QFETCH(QString, text);
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs the X clipboard");
        const QString xclip = QStandardPaths::findExecutable(u"xclip"_s);
        if (xclip.isEmpty())
            QSKIP("xclip is not installed");
        QClipboard* board = QGuiApplication::clipboard();
        const bool selection = mode == QClipboard::Selection;
        QStringList arguments{u"-selection"_s, selection ? u"primary"_s : u"clipboard"_s, u"-i"_s};
        if (!target.isEmpty())
            arguments << u"-t"_s << target;
        // In the foreground, so that the row can end it.
        arguments << u"-quiet"_s;
        QProcess serve;
        serve.start(xclip, arguments);
        QVERIFY(serve.waitForStarted());
        serve.write(text.toUtf8());
        serve.closeWriteChannel();
        QTRY_VERIFY(SelectionOwned(mode) && !(selection ? board->ownsSelection() : board->ownsClipboard()));

        trindle::platform::QtClipboard clipboard(mode);
        const QString read = clipboard.Text();
        ExactTextEdit edit;
        if (selection) {
            edit.resize(400, 200);
            edit.show();
            QVERIFY(QTest::qWaitForWindowExposed(&edit));
            QTest::mouseClick(ScintillaOf(edit).viewport(), Qt::MiddleButton, {}, PointOf(edit, 0));
        } else {
            edit.paste();
        }
        serve.kill();
        serve.waitForFinished();
        QTRY_VERIFY(!SelectionOwned(mode));
        QVERIFY2(read == text, qPrintable(u"read %1 units, expected %2"_s.arg(read.size()).arg(text.size())));
        QVERIFY2(edit.Text() == text,
                 qPrintable(u"pasted %1 units, expected %2"_s.arg(edit.TextLength()).arg(text.size())));
    }
};

QTEST_MAIN(TestByteOrderMark)
#include "test_byte_order_mark.moc"
