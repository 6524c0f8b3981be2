// How the announcement dialog reacts to the pointer: for each control with a mouse-move handler,
// where the picture goes and which rule sets the reaction line Label3. Label1 and Label3 have no row:
// the pointer over them changes nothing.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace trindle::ui {

inline constexpr QStringView kThanksLine = u"ありがとうございましたm(__)m";
inline constexpr QStringView kCryingLine = u"(*ノ_<*)ビエーン";
inline constexpr QStringView kHowlLine = u"。*゜(PД`q゜)゜*。ぐわーーーーーーーん";
inline constexpr QStringView kDelightLine = u"ヾ(*´∀｀*)ﾉｷｬｯｷｬ♪";
inline constexpr QStringView kCheerLine = u"わーいﾟ+｡:.ﾟヽ(=´▽`=)ﾉﾟ.:｡+ﾟ";

enum class PictureMove { Stays, ToRest, ToShifted };
enum class LineRule { A, B, C, Delight, Cheer };

struct ReactionRow {
    QStringView over; // the control's object name; "frmOshirase" is the dialog's own background
    PictureMove picture;
    LineRule line;
};

inline constexpr ReactionRow kReactions[] = {
    {u"frmOshirase", PictureMove::ToRest, LineRule::A},
    {u"Frame1", PictureMove::ToRest, LineRule::A},
    {u"Label2", PictureMove::ToRest, LineRule::A},
    {u"Check1", PictureMove::Stays, LineRule::B},
    {u"Command1", PictureMove::Stays, LineRule::C},
    {u"Command2", PictureMove::Stays, LineRule::Delight},
    {u"Image1", PictureMove::ToShifted, LineRule::Cheer},
};

// The row of a control; nothing for a control without a mouse-move handler.
const ReactionRow* ReactionFor(QStringView control);

// Label3's text after `rule`, from its current text and the counter and do-not-show-again flag.
QString ReactionLine(LineRule rule, bool dontShowAgain, quint8 visitCount, const QString& current);

} // namespace trindle::ui
