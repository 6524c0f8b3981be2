/*
 * Compares Scintilla's caret and anchor with the pair last reported and sends Qt accessibility
 * events for what differs; SetUp ties this to Scintilla's update notices.
 */
#include "pane/accessible_caret.h"

#include "pane/exact_text_edit_accessible.h"
#include "pane/exact_text_view.h"

#include <QAccessible>

namespace trindle::platform {

void AccessibleCaret::SetUp() {
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleFor);
        return true;
    }();
    Q_UNUSED(installed);
    // The widget reports after each event it handles and after SetSelection; Scintilla's own update
    // notice covers what moves the caret otherwise.
    QObject::connect(&view_, &QsciScintillaBase::SCN_UPDATEUI, &view_, [this](int updated) {
        // An update that only scrolls carries neither flag and is passed over.
        if (updated & (QsciScintillaBase::SC_UPDATE_SELECTION | QsciScintillaBase::SC_UPDATE_CONTENT))
            Report();
    });
}

void AccessibleCaret::Report() {
    // Returning here leaves the reported pair as it was, so the next call that gets through still
    // sees the whole move.
    if (!QAccessible::isActive() || view_.eventDepth_ > 0)
        return;
    const long caret = view_.Sci(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long anchor = view_.Sci(QsciScintillaBase::SCI_GETANCHOR);
    if (caret == reportedCaret_ && anchor == reportedAnchor_)
        return;
    // Read before the old pair is overwritten: when a selection from 3 to 8 collapses to 8, the
    // caret has not moved, and only this sends the event for the now empty selection.
    const bool hadSelection = reportedCaret_ != reportedAnchor_;
    const bool caretMoved = caret != reportedCaret_;
    reportedCaret_ = caret;
    reportedAnchor_ = anchor;
    if (hadSelection || caret != anchor) {
        const int start = view_.SelStart();
        QAccessibleTextSelectionEvent selection(&view_, start, start + view_.SelLength());
        QAccessible::updateAccessibility(&selection);
    }
    if (caretMoved) {
        QAccessibleTextCursorEvent cursor(&view_, static_cast<int>(view_.document_.UnitsAt(caret)));
        QAccessible::updateAccessibility(&cursor);
    }
}

} // namespace trindle::platform
