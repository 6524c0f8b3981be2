// The search and replace dialog's layout as it is built at every opening, and the changes that turn
// it into the search shape. Positions and sizes are in twips from the client area's top-left corner.
#pragma once

#include <QStringView>

namespace trindle::ui {

enum class ReplaceControlKind { Label, FindBox, ReplacementBox, CaseBox, Button };

struct ReplaceControl {
    QStringView name; // also the widget's object name
    ReplaceControlKind kind;
    QStringView caption; // "&" marks the access key; empty for the boxes
    int left, top, width, height;
    bool enabled;
    int tabIndex;
};

inline constexpr int kReplaceClientWidthTwips = 7935;
inline constexpr int kReplaceClientHeightTwips = 3810;

inline constexpr ReplaceControl kReplaceControls[] = {
    {u"Label1", ReplaceControlKind::Label, u"置き換え前の文字", 120, 75, 1575, 255, true, 6},
    {u"Text1", ReplaceControlKind::FindBox, u"", 120, 315, 6135, 1335, true, 0},
    {u"Label2", ReplaceControlKind::Label, u"置き換え後の文字", 120, 1755, 1575, 255, true, 7},
    {u"Text2", ReplaceControlKind::ReplacementBox, u"", 120, 1995, 6135, 1335, false, 4},
    {u"Check1", ReplaceControlKind::CaseBox, u"大文字小文字を区別しない(&U)", 120, 3435, 3015, 255, true, 5},
    {u"Label3", ReplaceControlKind::Label, u"※最長60000文字まで", 6000, 3480, 1815, 255, true, 8},
    {u"Command1", ReplaceControlKind::Button, u"置き換え(&R)", 6360, 315, 1455, 495, false, 1},
    {u"Command2", ReplaceControlKind::Button, u"リセット(&S)", 6360, 915, 1455, 495, false, 2},
    {u"Command3", ReplaceControlKind::Button, u"キャンセル(&T)", 6360, 1515, 1455, 495, true, 3},
};

// One step of the search shape, applied in table order to the dialog as built.
struct SearchShapeStep {
    enum class What { Caption, Top, Disable, ClientHeight };
    QStringView control; // empty: the dialog itself
    What what;
    int twips;           // Top, ClientHeight
    QStringView caption; // Caption
};

// The outer height of 2600 twips is a client height of 2120: the frame takes 435 above the client
// area and 45 below it.
inline constexpr SearchShapeStep kSearchShape[] = {
    {u"Label1", SearchShapeStep::What::Caption, 0, u"検索文字"},
    {u"Label2", SearchShapeStep::What::Top, 4435, u""},
    {u"Text2", SearchShapeStep::What::Top, 3000, u""},
    {u"Text2", SearchShapeStep::What::Disable, 0, u""},
    {u"", SearchShapeStep::What::ClientHeight, 2120, u""},
    {u"Check1", SearchShapeStep::What::Top, 1755, u""},
    {u"Command1", SearchShapeStep::What::Caption, 0, u"検索(&L)"},
};

} // namespace trindle::ui
