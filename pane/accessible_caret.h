// The exact text widget's side of accessibility: the interface assistive technology reads the text,
// caret and selection through (in UTF-16 units), and the reports of the caret's and the selection's
// moves. Attached to the view, whose node carries the text.
#pragma once

namespace trindle::platform {

class ExactTextView;

class AccessibleCaret {
public:
    explicit AccessibleCaret(ExactTextView& view) : view_(view) {}

    // Installs the widget's accessible interfaces (once for the program) and follows Scintilla's
    // updates of the caret and selection.
    void SetUp();

    // Tells assistive technology where the caret and the selection are now, when either moved.
    // Without a listener this costs one test.
    void Report();

private:
    ExactTextView& view_;
    // The caret and selection last reported, as byte positions.
    long reportedCaret_ = -1;
    long reportedAnchor_ = -1;
};

} // namespace trindle::platform
