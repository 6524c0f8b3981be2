// Words of the exact text widget's text, as the word moves, the word deletes and the double click
// see them: a display break is not there. Characters fall into the classes Scintilla gives them
// (spaces, line ends, word characters, punctuation), so that a pane that wraps finds the same words
// as one that does not; a word runs across a row's end as across any other place inside it.
//
// Positions are document positions (display breaks included). Bytes are read through the editor in
// small windows, so that a word move near the caret costs what its word costs.
#pragma once

#include <cstdint>

class QsciScintillaBase;

namespace trindle::platform {

class DisplayBreaks;

class PaneWords {
public:
    enum class Class { kSpace, kLineEnd, kWord, kPunctuation };
    static Class ClassOf(char32_t c);

    PaneWords(const QsciScintillaBase& editor, const DisplayBreaks& breaks);

    // Where Ctrl+Right (delta > 0) or Ctrl+Left goes from `pos`: forward past the run of one class
    // and the spaces after it, back past spaces and the run of one class before them. A position at
    // a break comes out after it, at the start of the row that holds what follows.
    std::int64_t NextWordStart(std::int64_t pos, int delta) const;
    // The end (delta > 0) or start of the run of one class that `pos` is at the edge of: the run of
    // the character after `pos` forward, of the one before it back.
    std::int64_t RunEdge(std::int64_t pos, int delta) const;
    // The class of the character before / after `pos`, over any break (kLineEnd at the text's ends).
    Class ClassBefore(std::int64_t pos) const;
    Class ClassAfter(std::int64_t pos) const;

private:
    struct Char {
        char32_t c;
        int bytes;
    };
    // The character that starts at / ends at `pos` (no break there); c is 0 past the ends.
    Char At(std::int64_t pos) const;
    Char Before(std::int64_t pos) const;
    // From `pos` over the run of characters of class `cls` (and any break inside it), forward or
    // back; it stops before a break that the run does not go on after.
    std::int64_t Run(std::int64_t pos, int delta, Class cls) const;
    std::int64_t SkipBreakForward(std::int64_t pos) const;
    std::int64_t SkipBreakBack(std::int64_t pos) const;
    unsigned char Byte(std::int64_t pos) const;

    const QsciScintillaBase& editor_;
    const DisplayBreaks& breaks_;
    std::int64_t length_;
    // A window of the document's bytes, read on demand.
    mutable const char* window_ = nullptr;
    mutable std::int64_t windowFrom_ = 0;
    mutable std::int64_t windowTo_ = 0;
};

} // namespace trindle::platform
