// The widths the pane draws its characters at, for planning its rows (row_planner.h): each
// character as wide as it is alone in the pane's font, with its fallbacks; a tab stop every so many
// spaces; and the characters that Scintilla shows as a blob holding their name, as wide as the blob.
//
// Scintilla draws as a blob the C0 control characters (other than tab, CR and LF) and the C1 ones
// by their mnemonics ("NUL", "BS", "PAD"), U+2028 and U+2029 ("LS", "PS"), U+FEFF through the
// representation the pane gives it ("FEFF"), and the noncharacters (U+FDD0 to U+FDEF, U+xFFFE and
// U+xFFFF) as invalid bytes, one blob per byte ("xEF"). A blob is its text's width in the control
// characters' style's font (the marks' Latin font at the text's size) and 3 px more. DEL (U+007F)
// is no blob: it is drawn from the font like any other character.
#pragma once

#include "pane/row_planner.h"

#include <QFontMetricsF>

#include <string_view>

class QsciScintilla;

namespace trindle::platform {

class PaneWidths {
public:
    // The widths of `pane`'s font at its zoom and tab width as they are now.
    explicit PaneWidths(const QsciScintilla& pane);

    // The width in pixels of `c` (never a tab or a line end) as the pane draws it. It measures with
    // the pane's fonts, so only on the GUI thread.
    double Of(char32_t c) const;
    // The width of a cluster of several code points (a letter with its marks, an emoji sequence, a
    // flag), laid out together as the pane draws them.
    double OfCluster(std::u32string_view points) const;
    // The width of a tab stop.
    double Tab() const { return tab_; }

    // A planner measuring by these widths (a copy of them).
    RowPlanner Planner() const;

private:
    double Blob(const QString& text) const;

    QFont textFont_;
    QFont namesFont_;
    QFontMetricsF text_;
    QFontMetricsF names_;
    double tab_;
};

} // namespace trindle::platform
