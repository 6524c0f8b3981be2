// What the exact text widget draws: each removable character's mark is its own drawing, none of them
// the box of a missing glyph, a wrapped row ends with the wrap mark and not a line end's, and a
// selection is one clear colour, with the marks inside it still visible, whether or not the widget's
// window is active and owns the X selection.
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"
#include "pane/japanese_font.h"
#include "pane/mark_painter.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using trindle::platform::ExactTextEdit;

namespace {

long Sci(const ExactTextEdit& edit, unsigned int msg, long wParam = 0, long lParam = 0) {
    return ScintillaOf(edit).SendScintilla(msg, static_cast<unsigned long>(wParam), lParam);
}

// A character that no font has a glyph for (plane 15 is private use), drawn as the missing-glyph box.
const QString kMissingGlyph = u"\U000F0000"_s;

struct Picture {
    QImage image;
    QRect cell; // where the character after the leading "a" is drawn
};

// The widget showing `text`; `cellFrom` and `cellTo` are the byte positions of the character whose
// cell is wanted. A line end's cell is its mark, which lies after the line's last character.
Picture PictureOf(const QString& text, long cellFrom, long cellTo, bool lineEnd) {
    ExactTextEdit edit;
    edit.resize(240, 60);
    Sci(edit, QsciScintillaBase::SCI_SETCARETSTYLE, QsciScintillaBase::CARETSTYLE_INVISIBLE);
    edit.StoreText(text);
    edit.show();
    QApplication::processEvents();
    const int rowHeight = int(Sci(edit, QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    const int x0 = int(Sci(edit, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, cellFrom));
    const int x1 =
        lineEnd ? x0 + 2 * rowHeight : int(Sci(edit, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, cellTo));
    return {ScintillaOf(edit).viewport()->grab().toImage(), QRect(x0, 0, x1 - x0, rowHeight)};
}

// The ink inside `cell`: its pixels that are not white, cropped to their bounding box. Two marks are
// the same drawing when their inks are equal, wherever in their cells they stand.
QImage InkOf(const Picture& picture) {
    QRect box;
    for (int y = picture.cell.top(); y <= picture.cell.bottom(); ++y) {
        for (int x = picture.cell.left(); x <= picture.cell.right(); ++x) {
            if (qGray(picture.image.pixel(x, y)) < 0xF0)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box.isEmpty() ? QImage() : picture.image.copy(box).convertToFormat(QImage::Format_Grayscale8);
}

// `mark` as the mark painter draws a line end's mark: in the marks' grey and `font`, a pixel in from
// the left of a cell `rowHeight` high, on white, cropped to its ink.
QImage MarkDrawn(const QString& mark, const QFont& font, int rowHeight, QImage::Format format) {
    const QRect cell(0, 0, 4 * rowHeight, rowHeight);
    QImage image(cell.size(), format);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(trindle::platform::MarkPainter::Quiet());
    painter.drawText(cell.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, mark);
    painter.end();
    return InkOf({image, cell});
}

struct Kind {
    const char* name;
    QString text;
    bool lineEnd;
};

const Kind kKinds[] = {
    {"backspace", u"\b"_s, false},
    {"NUL", QString(QChar(0)), false},
    {"full-width space", u"\u3000"_s, false},
    {"tab", u"\t"_s, false},
    {"lone CR", u"\r"_s, true},
    {"lone LF", u"\n"_s, true},
    {"CR LF", u"\r\n"_s, true},
    {"U+FEFF", u"\uFEFF"_s, false},
};

} // namespace

class TestExactTextEditDisplay : public QObject {
    Q_OBJECT
private slots:
    // Backspace, NUL, the full-width space, tab, the three line ends and U+FEFF (which has no glyph)
    // each draw a mark of their own, and none of them is the box that a character without a glyph
    // gets.
    void marksAreDistinctFromTheMissingGlyph() {
        const QImage missing = InkOf(PictureOf(u"a" + kMissingGlyph, 1, 5, false));
        QVERIFY2(!missing.isNull(), "the missing glyph draws nothing to compare with");
        std::vector<std::pair<const char*, QImage>> inks;
        for (const Kind& kind : kKinds) {
            const QImage ink =
                InkOf(PictureOf(u"a" + kind.text, 1, 1 + kind.text.toUtf8().size(), kind.lineEnd));
            QVERIFY2(!ink.isNull(), kind.name);
            QVERIFY2(ink != missing, kind.name);
            for (const auto& [otherName, other] : inks)
                QVERIFY2(ink != other, qPrintable(QString::fromLatin1(kind.name) + u" looks like " +
                                                  QString::fromLatin1(otherName)));
            inks.emplace_back(kind.name, ink);
        }
    }

    // A box given another font (the search dialog's boxes take the proportional Gothic) keeps its
    // marks quiet: every pixel that backspace, NUL or U+FEFF adds is light, none left of the black
    // blob that Scintilla draws under the mark.
    void marksStayQuietInAnotherFont() {
        const auto picture = [](const QString& text) {
            ExactTextEdit edit;
            edit.setFont(trindle::platform::InstalledFamily(trindle::platform::PGothicFont(9)));
            edit.resize(240, 60);
            Sci(edit, QsciScintillaBase::SCI_SETCARETSTYLE, QsciScintillaBase::CARETSTYLE_INVISIBLE);
            edit.StoreText(text);
            edit.show();
            QApplication::processEvents();
            return ScintillaOf(edit).viewport()->grab().toImage();
        };
        const QImage plain = picture(u"a"_s);
        for (const QString& mark : {u"\b"_s, QString(QChar(0)), u"\uFEFF"_s}) {
            const QImage image = picture(u"a" + mark);
            QVERIFY(image != plain);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (image.pixel(x, y) != plain.pixel(x, y))
                        QVERIFY2(qGray(image.pixel(x, y)) >= 0x90,
                                 qPrintable(u"%1 at %2,%3"_s.arg(QString::fromLatin1(mark.toUtf8().toHex()),
                                                                 QString::number(x), QString::number(y))));
                }
            }
        }
    }

    // After a U+FEFF the characters keep their own widths, so that the caret, a selection and a
    // click land where the characters are drawn (Scintilla measured such a line one character off).
    void charactersAfterAByteOrderMarkKeepTheirPlaces() {
        ExactTextEdit edit;
        edit.resize(240, 60);
        edit.StoreText(u"\uFEFFab\uFEFFcd"_s);
        edit.show();
        QApplication::processEvents();
        const auto x = [&](long pos) {
            return int(Sci(edit, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
        };
        const int letter = x(4) - x(3); // "a"
        QVERIFY(letter > 0);
        QCOMPARE(x(5) - x(4), letter);  // "b"
        QCOMPARE(x(9) - x(8), letter);  // "c", after the second mark
        QCOMPARE(x(10) - x(9), letter); // "d"
        QVERIFY(x(3) > x(0));           // the marks take room of their own
        QVERIFY(x(8) > x(5));
    }

    // Emoji come from the colour emoji font, not from a font with plain outlines of them (😀 is in
    // DejaVu Sans, ❤ in the CJK fonts): the picture of each has strongly coloured pixels.
    void emojiAreDrawnInColour() {
        if (!QFontDatabase::families().contains(u"Noto Color Emoji"_s))
            QSKIP("the colour emoji font is not installed");
        for (const QString& emoji : {u"\U0001F600"_s, u"\u2764"_s, u"\U0001F44D"_s}) {
            const Picture picture = PictureOf(u"a" + emoji, 1, 1 + emoji.toUtf8().size(), false);
            int coloured = 0;
            for (int y = picture.cell.top(); y <= picture.cell.bottom(); ++y) {
                for (int x = picture.cell.left(); x <= picture.cell.right(); ++x)
                    coloured += picture.image.pixelColor(x, y).hsvSaturation() > 0x80 ? 1 : 0;
            }
            QVERIFY2(coloured >= 10, qPrintable(emoji));
        }
    }

    // A row that a display break ends is marked "↪", drawn in the marks' Latin font; the lone LF
    // that ends the line keeps its own "↓" in the text's font.
    void wrappedRowEndsWithItsOwnMark() {
        ExactTextEdit edit;
        edit.resize(240, 120);
        edit.WrapAtWidth();
        Sci(edit, QsciScintillaBase::SCI_SETCARETSTYLE, QsciScintillaBase::CARETSTYLE_INVISIBLE);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.StoreText(u"wrapped words, far more of them than one row of the pane holds\nz"_s);
        QApplication::processEvents();
        const long lines = Sci(edit, QsciScintillaBase::SCI_GETLINECOUNT);
        QVERIFY(lines >= 3);
        const QImage image = ScintillaOf(edit).viewport()->grab().toImage();
        const int rowHeight = int(Sci(edit, QsciScintillaBase::SCI_TEXTHEIGHT, 0));
        const auto endOfRow = [&](long line) {
            const long end = Sci(edit, QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
            const int x = int(Sci(edit, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, end));
            const int y = int(Sci(edit, QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, end));
            return InkOf({image, QRect(x, y, 2 * rowHeight, rowHeight) & image.rect()});
        };
        QFont latin(QString::fromLatin1(trindle::platform::MarkPainter::kMnemonicFamily));
        latin.setPointSizeF(ScintillaOf(edit).font().pointSizeF());
        const QImage wrapped = MarkDrawn(u"\u21AA"_s, latin, rowHeight, image.format());
        const QImage lineFeed = MarkDrawn(u"\u2193"_s, ScintillaOf(edit).font(), rowHeight, image.format());
        QVERIFY(!wrapped.isNull() && wrapped != lineFeed);
        for (long line = 0; line < lines - 2; ++line)
            QVERIFY2(endOfRow(line) == wrapped, qPrintable(u"row %1"_s.arg(line)));
        QVERIFY(endOfRow(lines - 2) == lineFeed);
    }

    // A selection keeps its colour when another window is activated and takes the X selection (the
    // search dialog does both), and every mark inside it stays visible.
    void selectionIsOneClearColourWithItsMarks() {
        QWidget window;
        window.resize(420, 120);
        auto* edit = new ExactTextEdit(&window);
        edit->setGeometry(0, 0, 420, 120);
        Sci(*edit, QsciScintillaBase::SCI_SETCARETSTYLE, QsciScintillaBase::CARETSTYLE_INVISIBLE);
        QString text = u"x"_s;
        for (const Kind& kind : kKinds)
            text += kind.text + u"x";
        text += u" y\r\nz"_s;
        edit->StoreText(text);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        edit->setFocus();
        edit->SetSelection(0, qint32(text.size()));
        QApplication::processEvents();
        const QImage active = ScintillaOf(*edit).viewport()->grab().toImage();

        QLineEdit other(u"other window"_s);
        other.move(window.geometry().bottomLeft() + QPoint(0, 40));
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        other.setFocus();
        other.selectAll();
        if (QGuiApplication::clipboard()->supportsSelection())
            QGuiApplication::clipboard()->setText(u"taken"_s, QClipboard::Selection);
        QTest::qWait(100);
        ScintillaOf(*edit).viewport()->update();
        QApplication::processEvents();
        const QImage inactive = ScintillaOf(*edit).viewport()->grab().toImage();

        // The tint: the colour at the top-left corner of the selection, where no glyph reaches.
        const int left = int(Sci(*edit, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, 0));
        const QColor tint = active.pixelColor(left, 0);
        QVERIFY2(tint.blue() - tint.red() >= 0x30, qPrintable(tint.name()));
        QCOMPARE(inactive.pixelColor(left, 0), tint);
        QVERIFY(inactive == active);

        // Each mark inside the selection leaves pixels clearly darker than the tint around it.
        const int rowHeight = int(Sci(*edit, QsciScintillaBase::SCI_TEXTHEIGHT, 0));
        long pos = 1;
        for (const Kind& kind : kKinds) {
            const long bytes = kind.text.toUtf8().size();
            const long line = Sci(*edit, QsciScintillaBase::SCI_LINEFROMPOSITION, pos);
            const int top = int(Sci(*edit, QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos));
            const int x0 = int(Sci(*edit, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
            const int x1 = kind.lineEnd
                               ? x0 + rowHeight
                               : int(Sci(*edit, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos + bytes));
            int dark = 0;
            for (int y = top; y < top + rowHeight; ++y) {
                for (int x = x0; x < x1; ++x)
                    dark += qGray(inactive.pixel(x, y)) < qGray(tint.rgb()) - 0x30 ? 1 : 0;
            }
            QVERIFY2(dark >= 3,
                     qPrintable(QString::fromLatin1(kind.name) + u" on line " + QString::number(line)));
            pos += bytes + 1;
        }
    }
};

QTEST_MAIN(TestExactTextEditDisplay)
#include "test_exact_text_edit_display.moc"
