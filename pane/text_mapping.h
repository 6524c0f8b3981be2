// The mapping between a document's text (UTF-16 units, display breaks left out) and its bytes in
// the editor, display breaks included: positions both ways, and the text or a range of its UTF-8
// read out without the breaks. It reads the editor, the UTF-16 position index and the breaks, and
// changes none of them.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class QsciScintillaBase;

namespace trindle::platform {

class DisplayBreaks;
class Utf16Positions;

class TextMapping {
public:
    TextMapping(const QsciScintillaBase& editor, const Utf16Positions& positions, const DisplayBreaks& breaks)
        : editor_(editor), positions_(positions), breaks_(breaks) {}

    // The whole text.
    QString Text() const;
    // The text's UTF-16 length, counted afresh.
    std::int64_t Length() const;
    std::int64_t LineCount() const;
    // Document bytes [from, from + size), breaks included, where Scintilla keeps them: valid until
    // the next change.
    const char* RangePointer(std::int64_t from, std::int64_t size) const;
    // The text's UTF-8 in document range [from, to), display breaks left out.
    QByteArray TextBytes(std::int64_t from, std::int64_t to) const;
    // Copies document range [from, to), display breaks left out, to `out`.
    void CopyWithoutBreaks(std::int64_t from, std::int64_t to, char* out) const;

    // Text positions of document positions and back; a text position where a break sits maps to the
    // document position before the break.
    std::int64_t UnitsAt(std::int64_t pos) const;
    std::int64_t DocPosOfUnits(std::int64_t units, bool roundUp = false) const;

private:
    long Sci(unsigned int msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;

    const QsciScintillaBase& editor_;
    const Utf16Positions& positions_;
    const DisplayBreaks& breaks_;
};

} // namespace trindle::platform
