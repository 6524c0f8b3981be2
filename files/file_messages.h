// Every text the File menu shows, in one table.
#pragma once

#include <QString>
#include <QtGlobal>

namespace trindle::files {

// Which pane a save writes: 1 the upper pane, any other value the lower pane.
inline constexpr quint8 SaveUpperPane = 1;
inline constexpr quint8 SaveLowerPane = 2;

struct FileMessages {
    // Warning: the chosen file could not be loaded.
    static QString OpenFailed() { return QStringLiteral("ファイルを開けませんでした。"); }

    // Information: a save was chosen while the pane to be saved is empty.
    static QString PaneEmpty(quint8 saveTarget) {
        return saveTarget == SaveUpperPane ? QStringLiteral("上部テキストに文字、文字列がありません。")
                                           : QStringLiteral("下部テキストに文字、文字列がありません。");
    }

    // Warning: the pane's text could not be saved.
    static QString SaveFailed(quint8 saveTarget) {
        return saveTarget == SaveUpperPane ? QStringLiteral("上部テキストファイルを保存できませんでした。")
                                           : QStringLiteral("下部テキストファイルを保存できませんでした。");
    }
};

} // namespace trindle::files
