// The announcement dialog's layout: every control with its place and size in twips (Image1 and
// Label2 from the top-left corner of Frame1, the others from the client area's), its caption and its
// font size. The rows are in building order; focusable controls carry their tab index.
#pragma once

#include <QStringView>

namespace trindle::ui {

enum class AnnouncementControlKind { Label, Frame, Picture, CheckBox, Button };

struct AnnouncementControl {
    QStringView name; // also the widget's object name
    AnnouncementControlKind kind;
    QStringView parent;  // empty: the dialog itself
    QStringView caption; // "&" marks the access key
    int left, top, width, height;
    double points;
    int tabIndex; // -1: not in the tab order
};

inline constexpr QStringView kAnnouncementCaption = u"広告";
inline constexpr int kAnnouncementClientWidth = 9615;
inline constexpr int kAnnouncementClientHeight = 5010;
inline constexpr double kAnnouncementPoints = 9;

// Label2's seven lines, separated by CR LF.
inline constexpr QStringView kAnnouncementLines =
    u"ポイントを貯めるって聞くと大したこと\r\nないね。って思いますか？\r\n\r\n"
    u"それが意外とそうでもないんですよ。\r\n知らない人はちょっとだけ驚いちゃうかも知れません。\r\n\r\n"
    u"よかったら見てね。";

inline constexpr AnnouncementControl kAnnouncementControls[] = {
    // The caption stays one literal, as the window shows it.
    // clang-format off
    {u"Label1", AnnouncementControlKind::Label, u"",
     u"このソフトウェアはフリーでお使い頂けますが、お気が向きましたら下記の作者ホームページも訪れて頂けるとありがたいです。",
     240, 240, 9255, 615, 11.25, -1},
    // clang-format on
    {u"Frame1", AnnouncementControlKind::Frame, u"", u"ホームページ", 240, 960, 9135, 2895, 9, -1},
    {u"Image1", AnnouncementControlKind::Picture, u"Frame1", u"", 240, 360, 3750, 2250, 9, -1},
    {u"Label2", AnnouncementControlKind::Label, u"Frame1", kAnnouncementLines, 4200, 360, 4575, 2295, 11.25,
     -1},
    {u"Label3", AnnouncementControlKind::Label, u"", u"", 240, 3840, 5415, 375, 12, -1},
    {u"Check1", AnnouncementControlKind::CheckBox, u"", u"今後このメッセージを表示しない(&A)", 240, 4440,
     3375, 255, 9, 2},
    {u"Command1", AnnouncementControlKind::Button, u"", u"閉じる(&B)", 5760, 4080, 1335, 735, 9, 0},
    {u"Command2", AnnouncementControlKind::Button, u"", u"後でゆっくり見る(&C)", 7200, 4080, 2175, 735, 9, 1},
};

// What a screen reader says of Image1, the banner picture, which has no caption.
inline constexpr QStringView kPictureAccessibleName = u"ホームページを開く";
inline constexpr QStringView kPictureAccessibleDescription =
    u"ポイントの金貨のバナー。クリックすると作者のホームページを開きます。";

// Command2's caption in the showing at exit; it has no access key.
inline constexpr QStringView kLookAtNextStartCaption = u"次回起動時に見る";

// Image1's places inside Frame1: at rest, and while the pointer is on it (50 twips left and down).
inline constexpr int kPictureRestLeft = 240;
inline constexpr int kPictureRestTop = 360;
inline constexpr int kPictureShiftedLeft = 190;
inline constexpr int kPictureShiftedTop = 410;

} // namespace trindle::ui
