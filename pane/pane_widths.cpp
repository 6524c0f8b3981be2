#include "pane/pane_widths.h"

#include "pane/mark_painter.h"

#include <Qsci/qsciscintilla.h>

#include <QTextLayout>

#include <algorithm>
#include <array>

namespace trindle::platform {
namespace {

// The margin Scintilla draws round a blob's text.
constexpr double kBlobMargin = 3;

// The C1 control characters' mnemonics, as Scintilla names them (the C0 ones: MarkPainter's).
constexpr std::array<const char*, 0x20> kC1 = {
    "PAD", "HOP", "BPH", "NBH",  "IND", "NEL", "SSA", "ESA", "HTS", "HTJ", "VTS",
    "PLD", "PLU", "RI",  "SS2",  "SS3", "DCS", "PU1", "PU2", "STS", "CCH", "MW",
    "SPA", "EPA", "SOS", "SGCI", "SCI", "CSI", "ST",  "OSC", "PM",  "APC",
};

// The width of `text` laid out in `font` in one run, as Scintilla measures the runs it draws.
double LaidOut(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? line.cursorToX(int(text.size())) : 0;
}

bool IsNoncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// The pane's font at the size Scintilla draws it: its zoom adds points (down to 2 points at least).
// It is made as Scintilla makes its fonts, from the family's name, size, weight and slant alone, so
// that characters the family lacks come from the same fallback fonts.
QFont ZoomedFont(const QsciScintilla& pane) {
    const QFont& text = pane.font();
    QFont font;
    font.setStyleStrategy(QFont::PreferDefault);
    font.setFamily(text.family());
    const long zoom = pane.SendScintilla(QsciScintillaBase::SCI_GETZOOM);
    font.setPointSizeF(std::max(2.0, text.pointSizeF() + double(zoom)));
    font.setWeight(text.weight());
    font.setItalic(text.italic());
    return font;
}

QFont NamesFont(const QFont& text) {
    QFont names(QString::fromLatin1(MarkPainter::kMnemonicFamily));
    names.setPointSizeF(text.pointSizeF());
    return names;
}

} // namespace

PaneWidths::PaneWidths(const QsciScintilla& pane)
    : textFont_(ZoomedFont(pane)), namesFont_(NamesFont(textFont_)), text_(textFont_), names_(namesFont_),
      tab_(pane.tabWidth() * text_.horizontalAdvance(QLatin1Char(' '))) {}

double PaneWidths::Blob(const QString& text) const { return LaidOut(namesFont_, text) + kBlobMargin; }

double PaneWidths::Of(char32_t c) const {
    if (c < 0x20)
        return Blob(QString::fromLatin1(MarkPainter::kControlMnemonics[c]));
    if (c >= 0x80 && c < 0xA0)
        return Blob(QString::fromLatin1(kC1[c - 0x80]));
    if (c == 0x2028 || c == 0x2029)
        return Blob(c == 0x2028 ? QStringLiteral("LS") : QStringLiteral("PS"));
    if (c == 0xFEFF)
        return Blob(QString::fromLatin1(MarkPainter::kByteOrderMarkMnemonic));
    const QString one = QString::fromUcs4(&c, 1);
    if (IsNoncharacter(c)) {
        double width = 0;
        for (const char byte : one.toUtf8()) {
            const auto value = static_cast<unsigned char>(byte);
            width += Blob(QLatin1Char('x') + QString::number(value, 16).toUpper());
        }
        return width;
    }
    return text_.horizontalAdvance(one);
}

double PaneWidths::OfCluster(std::u32string_view points) const {
    return LaidOut(textFont_, QString::fromUcs4(points.data(), qsizetype(points.size())));
}

RowPlanner PaneWidths::Planner() const {
    return RowPlanner([widths = *this](char32_t c) { return widths.Of(c); }, tab_,
                      [widths = *this](std::u32string_view points) { return widths.OfCluster(points); });
}

} // namespace trindle::platform
