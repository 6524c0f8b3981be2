/*
 * Keeps the dialog's geometry and captions as constant data, handed out through two read-only
 * spans, so whatever builds the dialog needs no coordinates of its own.
 */
#include "ui/replace_layout.h"

namespace trindle::ui {

namespace {

using K = ReplaceControlKind;

// Tab order comes from the last column, not from row order. The right edges line up at 7815 twips
// (6000 + 1815 for Label3, 6360 + 1455 for the buttons).
constexpr ReplaceControl kControls[] = {
    {"Label1", K::Label, "置き換え前の文字", 120, 75, 1575, 255, true, 6},
    {"Text1", K::FindBox, "", 120, 315, 6135, 1335, true, 0},
    {"Label2", K::Label, "置き換え後の文字", 120, 1755, 1575, 255, true, 7},
    {"Text2", K::ReplacementBox, "", 120, 1995, 6135, 1335, false, 4},
    {"Check1", K::CaseBox, "大文字小文字を区別しない(&U)", 120, 3435, 3015, 255, true, 5},
    {"Label3", K::Label, "※最長60000文字まで", 6000, 3480, 1815, 255, true, 8},
    {"Command1", K::Button, "置き換え(&R)", 6360, 315, 1455, 495, false, 1},
    {"Command2", K::Button, "リセット(&S)", 6360, 915, 1455, 495, false, 2},
    {"Command3", K::Button, "キャンセル(&T)", 6360, 1515, 1455, 495, true, 3},
};

using W = SearchShapeStep::What;

// The outer height of 2600 twips is a client height of 2120: the frame takes 435 above the client
// area and 45 below it.
constexpr SearchShapeStep kSearchShape[] = {
    {"Label1", W::Caption, 0, "検索文字"},     {"Label2", W::Top, 4435, nullptr},
    {"Text2", W::Top, 3000, nullptr},          {"Text2", W::Disable, 0, nullptr},
    {nullptr, W::ClientHeight, 2120, nullptr}, {"Check1", W::Top, 1755, nullptr},
    {"Command1", W::Caption, 0, "検索(&L)"},
};

} // namespace

// The span views a static array, so it stays valid after the call and the caller frees nothing.
std::span<const ReplaceControl> ReplaceControls() { return kControls; }

// Label2 at 4435 and Text2 at 3000 land below the 2120 client height and so out of view, while
// Check1 ends at 1755 + 255 = 2010 and still fits.
std::span<const SearchShapeStep> SearchShape() { return kSearchShape; }

} // namespace trindle::ui
