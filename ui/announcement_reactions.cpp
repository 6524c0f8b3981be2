/*
 * Looks up how a control reacts to the pointer and works out the reaction line from plain values,
 * touching no widget and storing nothing.
 */
#include "ui/announcement_reactions.h"

namespace trindle::ui {

const ReactionRow* ReactionFor(QStringView control) {
    for (const ReactionRow& row : kReactions) {
        if (row.over == control)
            return &row;
    }
    return nullptr;
}

QString ReactionLine(LineRule rule, bool dontShowAgain, quint8 visitCount, const QString& current) {
    const bool visited = visitCount >= 1;
    switch (rule) {
    case LineRule::A: // background, Frame1, Label2
        if (!dontShowAgain)
            return {};
        return (visited ? kThanksLine : kCryingLine).toString();
    case LineRule::B: // Check1
        if (visited)
            return kThanksLine.toString();
        return dontShowAgain ? kCryingLine.toString() : QString();
    case LineRule::C: // Command1
        // The howl replaces only a crying line already showing. On the next call current is
        // kHowlLine, so it comes back unchanged and the howl stays.
        if (visitCount == 0 && current == kCryingLine)
            return kHowlLine.toString();
        return current;
    case LineRule::Delight:
        return kDelightLine.toString();
    case LineRule::Cheer:
        return kCheerLine.toString();
    }
    return current;
}

} // namespace trindle::ui
