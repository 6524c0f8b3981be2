// The main window's commands: for each button the conditions under which its click handler returns
// at once (tested in the order given, silently) and the warning its error trap shows (empty: the
// handler has no trap).
#pragma once

#include <QStringView>

#include <span>

namespace trindle::ui {

enum class Refusal { UpperEmpty, LowerEmpty, SearchMode, Busy };

struct CommandRow {
    int button; // n of CommandN
    std::span<const Refusal> refusals;
    QStringView errorMessage;
};

// The row of CommandN, 1 ≤ n ≤ 17.
const CommandRow& CommandFor(int button);

// The text command set, in the order EnableTextCommands and DisableTextCommands switch it; the File
// menu follows them.
inline constexpr int kTextCommandSet[] = {1, 2, 3, 4, 5, 6, 12, 8, 13, 14, 15, 16, 17};
// The lower-pane command set: enabled exactly while the lower pane holds text.
inline constexpr int kLowerPaneCommandSet[] = {7, 9, 10};

// The texts the commands show.
inline constexpr QStringView kOverwriteQuestion = u"下の欄に文字があります上書きしますか？";
inline constexpr QStringView kMoveUpQuestion =
    u"上のテキストボックスに文字があります、上書きされますがよろしいですか？";
inline constexpr QStringView kReverseRefused = u"バックスペースとタブコードは同時に使えません。";
inline constexpr QStringView kCharCountBefore = u"文字数は";
inline constexpr QStringView kCharCountAfter = u"です";
inline constexpr QStringView kLineCountAfter = u"行です。";

} // namespace trindle::ui
