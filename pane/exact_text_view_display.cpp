// How the exact text widget draws its text: its font, Scintilla's own marks for spaces and tabs,
// room for the marks the widget paints itself (mark_painter.h), and no selection of Scintilla's.
#include "pane/exact_text_view.h"

#include "pane/japanese_font.h"
#include "pane/pane_widths.h"

#include <QColor>
#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace trindle::platform {
namespace {

constexpr qreal kPointSize = 9.0;
// A control character's mnemonic is drawn this much smaller than the text, in the marks' font.
constexpr qreal kMnemonicScale = 0.75;
constexpr char kEmojiFamily[] = "Noto Color Emoji";

long Bgr(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

} // namespace

void ExactTextView::SetUpDisplay() {
    setFont(JapaneseMonospaceFont(kPointSize));
    setPaper(Qt::white);
    setColor(Qt::black);
    for (int margin = 0; margin < 3; ++margin)
        setMarginWidth(margin, 0);
    Sci(SCI_SETMARGINLEFT, 0, 2);
    setWrapMode(QsciScintilla::WrapNone);
    Sci(SCI_SETSCROLLWIDTHTRACKING, 1);
    Sci(SCI_SETSCROLLWIDTH, 1);
    // Visible lines keep their layout, so the marks drawn after Scintilla's paint cost no new layout.
    Sci(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);

    Sci(SCI_SETVIEWWS, SCWS_VISIBLEALWAYS);
    Sci(SCI_SETWHITESPACESIZE, 2);
    Sci(SCI_SETWHITESPACEFORE, 1, Bgr(MarkPainter::Quiet()));
    Sci(SCI_SETTABDRAWMODE, SCTD_LONGARROW);
    // Line endings and control characters: Scintilla leaves room (a control character's cell is as
    // wide as its mnemonic) and the mark painter draws the marks over it.
    Sci(SCI_SETVIEWEOL, 0);
    Sci(SCI_SETCONTROLCHARSYMBOL, 0);
    // U+FEFF has no glyph and no width, and Scintilla's measuring of a line that holds one gives its
    // neighbour's width to it, so that the caret, the selection and clicks after it land one
    // character off. As a representation it is measured apart, and so shown, as its code.
    Sci(SCI_SETREPRESENTATION, reinterpret_cast<std::uintptr_t>(MarkPainter::kByteOrderMark),
        reinterpret_cast<std::intptr_t>(MarkPainter::kByteOrderMarkMnemonic));
    LeaveSelectionToMarks();
}

// Rows are planned from the widths the pane draws its characters and clusters at, which is how
// Scintilla places them in this pane (row_planner.h, pane_widths.h).
void ExactTextView::WrapAtWidth() {
    rows_ = std::make_unique<RowPlanner>(PaneWidths(*this).Planner());
    // No line is wider than the view: nothing to scroll sideways. The vertical scroll bar stays, so
    // that the rows' width does not change as the text grows past a page or shrinks within one.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, &ExactTextView::FollowZoom, Qt::UniqueConnection);
    FitRowsToWidth();
}

// A zoom draws every character at another width: the widths are measured again and every row is
// planned again, the view back at the rows' start with the caret in it. The text is the same, so no
// change is reported.
void ExactTextView::FollowZoom() {
    if (!rows_)
        return;
    rows_ = std::make_unique<RowPlanner>(PaneWidths(*this).Planner());
    FitRowsToWidth();
    document_.ReplanEveryRow();
    Sci(SCI_SETXOFFSET, 0);
    Sci(SCI_SCROLLCARET);
    PlanRowsLater();
}

void ExactTextView::FitRowsToWidth() {
    if (!rows_)
        return;
    // The width the text has with the vertical scroll bar shown, less the left margin and the cell of
    // the mark at a wrapped row's end (drawn in the marks' Latin font, a pixel in).
    const int scrollBar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                              ? 0
                              : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    QFont latin(QString::fromLatin1(MarkPainter::kMnemonicFamily));
    latin.setPointSizeF(font().pointSizeF());
    const double mark = std::ceil(QFontMetricsF(latin).horizontalAdvance(QString::fromUtf16(u"\u21AA"))) + 1;
    const double width = double(contentsRect().width() - scrollBar) - double(Sci(SCI_GETMARGINLEFT)) - mark;
    document_.WrapRows(rows_.get(), std::max(width, 2 * QFontMetricsF(font()).horizontalAdvance(u'a')));
}

// QScintilla's setFont gives every style the new font, the control characters' style included.
void ExactTextView::setFont(const QFont& font) {
    QsciScintilla::setFont(font);
    // Emoji come from the colour emoji font (fonts-noto-color-emoji) before any other font that
    // happens to hold a plain outline of them: a family's substitutes are its first fallbacks.
    if (!QFont::substitutes(font.family()).contains(QString::fromLatin1(kEmojiFamily)))
        QFont::insertSubstitution(font.family(), QString::fromLatin1(kEmojiFamily));
    // Scintilla sizes a control character's cell by its mnemonic in this style's font (at the text's
    // size, which leaves a margin round the smaller mnemonic the mark painter draws). In the CJK fonts
    // its blob reaches a pixel above the row, out of the cell that the mark painter paints over, so the
    // mnemonics have a Latin font of their own (fonts-dejavu-core, which the set-up installs).
    Sci(SCI_STYLESETFONT, STYLE_CONTROLCHAR, reinterpret_cast<std::intptr_t>(MarkPainter::kMnemonicFamily));
    Sci(SCI_STYLESETSIZEFRACTIONAL, STYLE_CONTROLCHAR,
        static_cast<std::intptr_t>(font.pointSizeF() * int{SC_FONT_SIZE_MULTIPLIER}));
    marks_.SetMnemonicPointSize(font.pointSizeF() * kMnemonicScale);
}

// Scintilla draws no selection of its own (neither colour is set); the mark painter tints it.
void ExactTextView::LeaveSelectionToMarks() {
    Sci(SCI_SETSELFORE, 0, 0);
    Sci(SCI_SETSELBACK, 0, 0);
}

// QScintilla sets the selection colours from the palette again when the palette changes.
void ExactTextView::changeEvent(QEvent* e) {
    QsciScintilla::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        LeaveSelectionToMarks();
}

void ExactTextView::paintEvent(QPaintEvent* e) {
    QsciScintilla::paintEvent(e);
    marks_.Paint(e->rect());
}

} // namespace trindle::platform
