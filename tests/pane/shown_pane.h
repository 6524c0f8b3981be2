// A pane as the window builds it, shown on screen, for the widget tests that read its rows.
#pragma once

#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"

#include <QString>
#include <QTest>

namespace trindle::testing {

// The window's panes are this size in pixels.
constexpr int kPaneWidth = 569;
constexpr int kPaneHeight = 201;

inline long Sci(const platform::ExactTextEdit& edit, unsigned int msg, long w = 0, long l = 0) {
    return platform::ScintillaOf(edit).SendScintilla(msg, static_cast<unsigned long>(w), l);
}

// The pane at the window's size (in the pane's own font), wrapping at its width unless told not to,
// shown and holding `text`.
inline void ShowPane(platform::ExactTextEdit& edit, const QString& text, bool wrap = true) {
    edit.resize(kPaneWidth, kPaneHeight);
    if (wrap)
        edit.WrapAtWidth();
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.StoreText(text);
}

} // namespace trindle::testing
