// The search and replace dialog's layout as it is built at every opening, and the changes that turn
// it into the search shape. Positions and sizes are in twips from the client area's top-left corner.
#pragma once

#include <QString>

#include <span>

namespace trindle::ui {

enum class ReplaceControlKind { Label, FindBox, ReplacementBox, CaseBox, Button };

struct ReplaceControl {
    const char* name; // also the widget's object name
    ReplaceControlKind kind;
    const char* caption; // UTF-8; "&" marks the access key; empty for the boxes
    int left, top, width, height;
    bool enabled;
    int tabIndex;
};

std::span<const ReplaceControl> ReplaceControls();

inline constexpr int kReplaceClientWidthTwips = 7935;
inline constexpr int kReplaceClientHeightTwips = 3810;

// One step of the search shape, applied in table order to the dialog as built.
struct SearchShapeStep {
    enum class What { Caption, Top, Disable, ClientHeight };
    const char* control; // nullptr: the dialog itself
    What what;
    int twips;           // Top, ClientHeight
    const char* caption; // Caption
};

std::span<const SearchShapeStep> SearchShape();

} // namespace trindle::ui
