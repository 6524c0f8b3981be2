// The Scintilla view inside an exact text widget, for tests and benchmarks that drive it the way
// the user does (keys, clicks, Scintilla's own messages) or look at what it shows. The program's
// windows reach the text only through ExactTextEdit's own members; no source of ui/, app/ or files/
// may include this header (cmake/CheckLayers.cmake).
#pragma once

#include "pane/exact_text_edit.h"
#include "pane/exact_text_view.h"

#include <QMimeData>

#include <memory>

namespace trindle::platform {

struct ExactTextEditInternals {
    static ExactTextView& View(ExactTextEdit& edit) { return *edit.view_; }
    static const ExactTextView& View(const ExactTextEdit& edit) { return *edit.view_; }
    // Rows an edit or a zoom left to plan in idle time.
    static bool RowsPending(const ExactTextEdit& edit) { return edit.view_->document_.RowsPending(); }
    // What the view hands to a drag or the X selection for the current selection, where Scintilla
    // offers it `scintillaText`.
    static std::unique_ptr<QMimeData> DragData(const ExactTextEdit& edit,
                                               const QByteArray& scintillaText = {}) {
        return std::unique_ptr<QMimeData>(edit.view_->toMimeData(scintillaText, false));
    }
};

// The view, as the QScintilla widget it is.
inline QsciScintilla& ScintillaOf(ExactTextEdit& edit) { return ExactTextEditInternals::View(edit); }
inline const QsciScintilla& ScintillaOf(const ExactTextEdit& edit) {
    return ExactTextEditInternals::View(edit);
}

} // namespace trindle::platform
