// Work on a pane's text that has two ways: on the UTF-8 bytes the pane keeps, read where they lie
// (no read-out to UTF-16, no conversion of the result, one new buffer for it), and on the text read
// out as UTF-16. The bytes' way is taken where it gives exactly what the UTF-16 way gives; the
// UTF-16 way everywhere else.
#pragma once

#include "pane/exact_text_edit.h"

#include <optional>

namespace trindle::ui {

// `onBytes(const platform::PaneUtf8&)` gets the pane's bytes where they are well-formed and returns
// whether its way was exact for them: true once it has done the work, false (having shown and stored
// nothing) to leave it to the UTF-16 way. `onText()` is that way; it reads the text out itself, so
// that the read-out can be freed before a result is stored. `bytesMayDo` false (the work's inputs
// rule the bytes' way out) goes to `onText` without looking at the pane's bytes.
template <class OnBytes, class OnText>
void BytesOrText(const platform::ExactTextEdit& pane, bool bytesMayDo, OnBytes&& onBytes, OnText&& onText) {
    if (bytesMayDo) {
        if (const std::optional<platform::PaneUtf8> bytes = pane.Utf8InPlace(); bytes && onBytes(*bytes))
            return;
    }
    onText();
}

template <class OnBytes, class OnText>
void BytesOrText(const platform::ExactTextEdit& pane, OnBytes&& onBytes, OnText&& onText) {
    BytesOrText(pane, true, onBytes, onText);
}

} // namespace trindle::ui
