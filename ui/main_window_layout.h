// The main window's layout: every control with its place and size in twips, measured from the
// top-left corner of the client area (the central widget, below the menu bar), its caption and its
// enabled state when the window is built. The rows are in tab order.
#pragma once

#include <QStringView>

namespace trindle::ui {

struct ControlRow {
    QStringView name;    // the control's object name
    int number;          // n of CommandN; 0 for the panes
    QStringView caption; // "&" marks the access key; empty for the panes
    int left, top, width, height;
    bool enabledAtStart;
};

inline constexpr int kClientWidth = 11085;
inline constexpr int kClientHeight = 6315;

inline constexpr ControlRow kPaneRows[] = {
    {u"Text1", 0, u"", 120, 0, 8535, 3015, true},
    {u"Text2", 0, u"", 120, 3000, 8535, 3135, true},
};

// What a screen reader calls each pane, which has no caption of its own: the names the File menu and
// its messages give them.
inline constexpr QStringView kPaneAccessibleNames[] = {u"上部テキスト", u"下部テキスト"};

inline constexpr ControlRow kButtonRows[] = {
    {u"Command1", 1, u"スペース削除(&A)", 8760, 0, 2175, 375, false},
    {u"Command2", 2, u"CrLf(改行)削除(&B)", 8760, 360, 2175, 375, false},
    {u"Command13", 13, u"Cr(改行)削除(&C)", 8760, 720, 2175, 375, false},
    {u"Command14", 14, u"Lf(改行)削除(&D)", 8760, 1080, 2175, 375, false},
    {u"Command15", 15, u"バックスペース削除(&E)", 8760, 1440, 2175, 375, false},
    {u"Command16", 16, u"Tab(タブ)削除(&F)", 8760, 1800, 2175, 375, false},
    {u"Command3", 3, u"置換(&G)", 8760, 2160, 2175, 375, false},
    {u"Command4", 4, u"検索(&H)", 8760, 2520, 2175, 375, false},
    {u"Command5", 5, u"文字数(&I)", 8760, 2880, 2175, 375, false},
    {u"Command17", 17, u"行数(&J)", 8760, 3240, 2175, 375, false},
    {u"Command12", 12, u"リバース(&K)", 8760, 3600, 2175, 375, false},
    {u"Command6", 6, u"リセット上(&L)", 8760, 3960, 2175, 375, false},
    {u"Command7", 7, u"リセット下(&M)", 8760, 4320, 2175, 375, false},
    {u"Command8", 8, u"コピー上(&N)", 8760, 4680, 2175, 375, false},
    {u"Command9", 9, u"コピー下(&O)", 8760, 5040, 2175, 375, false},
    {u"Command10", 10, u"↑上移動(&P)", 8760, 5400, 2175, 375, false},
    {u"Command11", 11, u"終了(&Q)", 8760, 5760, 2175, 375, true},
};

inline constexpr int kButtonCount = 17;

// Menu items; a caption of "-" is a separator line. No item shows a shortcut key.
struct MenuRow {
    QStringView name;
    QStringView caption;
};

inline constexpr MenuRow kFileMenu = {u"mnuFile", u"ファイル(&N)"};
inline constexpr MenuRow kFileMenuItems[] = {
    {u"mnuOpen", u"ファイル開く(&O)"},
    {u"mnu1Name", u"上部テキストを名前を付けて保存(&P)"},
    {u"mnu2Name", u"下部テキストを名前を付けて保存(&Q)"},
};

// The desktop's usual keys, beside the access keys of the captions: each presses its button or
// chooses its File menu item, and so passes the same refusals. None of them is a key the panes use.
struct UsualKeyRow {
    QStringView control; // object name of a button or a File menu item
    QStringView key;     // in QKeySequence's portable text
};

inline constexpr UsualKeyRow kUsualKeys[] = {
    {u"mnuOpen", u"Ctrl+O"},
    {u"Command4", u"Ctrl+F"},
    {u"Command3", u"Ctrl+H"},
    {u"Command11", u"Ctrl+Q"},
};

// Never shown in the menu bar: its items pop up as the panes' context menu.
inline constexpr MenuRow kContextMenu = {u"mnuMenu", u"メニュー"};
inline constexpr MenuRow kContextMenuItems[] = {
    {u"mnuCut", u"切り取り"}, {u"mnuCopy", u"コピー"}, {u"mnuPaste", u"貼り付け"},
    {u"mnuDelete", u"削除"},  {u"Sep4", u"-"},         {u"mnuAll", u"すべて選択"},
};

} // namespace trindle::ui
