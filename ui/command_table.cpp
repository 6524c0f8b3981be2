/*
 * Keeps one constant row per command button and hands it out by number; the rows' spans point into
 * the refusal arrays here, which therefore need static lifetime.
 */
#include "ui/command_table.h"

#include <array>

namespace trindle::ui {

namespace {

using enum Refusal;

constexpr Refusal kTextCommand[] = {UpperEmpty, SearchMode, Busy};
constexpr Refusal kAnyText[] = {SearchMode, Busy};
constexpr Refusal kCopyUpper[] = {SearchMode, UpperEmpty, Busy};
constexpr Refusal kCopyLower[] = {SearchMode, LowerEmpty, Busy};
constexpr Refusal kMoveUp[] = {LowerEmpty, SearchMode, Busy};

// Rows must stay in button order without gaps, since the lookup goes by position and never reads
// the button field.
constexpr std::array<CommandRow, 17> kCommands = {{
    {1, kTextCommand, true, u"スペース削除エラー"},
    {2, kTextCommand, true, u"改行(CrLf)削除エラー"},
    {3, kTextCommand, true, u""},
    {4, kTextCommand, true, u""},
    {5, kTextCommand, false, u""},
    {6, kAnyText, false, u""},
    {7, kAnyText, false, u""},
    {8, kCopyUpper, false, u"クリップボードコピーエラー1"},
    {9, kCopyLower, false, u"クリップボードコピーエラー2"},
    {10, kMoveUp, false, u""},
    {11, {}, false, u""},
    {12, kAnyText, false, u""},
    // The CR command shares the CR LF command's message.
    {13, kTextCommand, true, u"改行(CrLf)削除エラー"},
    {14, kTextCommand, true, u"改行(Lf)削除エラー"},
    {15, kTextCommand, true, u"バックスペース(BS)削除エラー"},
    {16, kTextCommand, true, u"タブ(Tab)削除エラー"},
    {17, kAnyText, false, u"行数を調べる際にエラーしました。"},
}};

} // namespace

// Button 17 reads index 16. Button 0 wraps to a huge index and 18 gives 17, so at() throws
// std::out_of_range for both.
const CommandRow& CommandFor(int button) { return kCommands.at(std::size_t(button - 1)); }

} // namespace trindle::ui
