/*
 * Keeps the fixed rows that tell a click handler what stops it and which warning it shows; the
 * rows only point at the refusal lists, which must therefore live as long as they do.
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

// CommandFor finds rows by position, so they must stay in button order without gaps.
constexpr std::array<CommandRow, 17> kCommands = {{
    {1, kTextCommand, u"スペース削除エラー"},
    {2, kTextCommand, u"改行(CrLf)削除エラー"},
    {3, kTextCommand, u""},
    {4, kTextCommand, u""},
    {5, kTextCommand, u""},
    {6, kAnyText, u""},
    {7, kAnyText, u""},
    {8, kCopyUpper, u"クリップボードコピーエラー1"},
    {9, kCopyLower, u"クリップボードコピーエラー2"},
    {10, kMoveUp, u""},
    {11, {}, u""},
    {12, kAnyText, u""},
    // The CR command shares the CR LF command's message.
    {13, kTextCommand, u"改行(CrLf)削除エラー"},
    {14, kTextCommand, u"改行(Lf)削除エラー"},
    {15, kTextCommand, u"バックスペース(BS)削除エラー"},
    {16, kTextCommand, u"タブ(Tab)削除エラー"},
    {17, kAnyText, u"行数を調べる際にエラーしました。"},
}};

} // namespace

// Button 13 reads index 12. For 0 the index wraps to a huge value, so at() throws, as it does for
// 18.
const CommandRow& CommandFor(int button) { return kCommands.at(std::size_t(button - 1)); }

} // namespace trindle::ui
