// The text out of a document whose bytes hold display breaks, and its positions both ways.
#include "pane/text_mapping.h"

#include "pane/display_breaks.h"
#include "pane/utf16_positions.h"

#include "encoding/utf8_decode.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace trindle::platform {

long TextMapping::Sci(unsigned int msg, std::uintptr_t wParam, std::intptr_t lParam) const {
    return editor_.SendScintilla(msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

std::int64_t TextMapping::UnitsAt(std::int64_t pos) const {
    return positions_.UnitsOf(pos) - breaks_.Before(pos);
}

// The document position whose units less the breaks before it make `units`: found from below, each
// round adding the breaks passed so far (a few rounds, as the breaks lie kilobytes apart).
std::int64_t TextMapping::DocPosOfUnits(std::int64_t units, bool roundUp) const {
    std::int64_t pos = positions_.BytesOf(units, roundUp);
    if (breaks_.Empty() || units <= 0)
        return pos;
    for (;;) {
        const std::int64_t next = positions_.BytesOf(units + breaks_.Before(pos), roundUp);
        if (next == pos)
            return pos;
        pos = next;
    }
}

// The range pointer closes Scintilla's gap only where the range straddles it, moving the bytes
// before the gap, and needs no room: a pointer to the whole text (SCI_GETCHARACTERPOINTER) moves the
// gap to the end and grows the buffer when no more than a byte is left in it.
const char* TextMapping::RangePointer(std::int64_t from, std::int64_t size) const {
    return reinterpret_cast<const char*>(Sci(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                             static_cast<std::uintptr_t>(from),
                                             static_cast<std::intptr_t>(size)));
}

void TextMapping::CopyWithoutBreaks(std::int64_t from, std::int64_t to, char* out) const {
    DisplayBreaks::CopyWithout(RangePointer(from, to - from), from, to, breaks_.Positions(), out);
}

QByteArray TextMapping::TextBytes(std::int64_t from, std::int64_t to) const {
    const std::int64_t breaks = breaks_.Within(from, to);
    if (breaks == 0)
        return QByteArray::fromRawData(RangePointer(from, to - from), to - from);
    QByteArray out(to - from - breaks, Qt::Uninitialized);
    CopyWithoutBreaks(from, to, out.data());
    return out;
}

QString TextMapping::Text() const {
    const long length = Sci(QsciScintillaBase::SCI_GETLENGTH);
    if (length == 0)
        return {};
    if (breaks_.Empty())
        return DecodeUtf8(QByteArrayView(RangePointer(0, length), length));
    // The text without its breaks goes through a block of its own, which for a large text is a
    // mapping in huge pages (huge_page_blocks.h), where a byte array would take its pages one by one.
    const std::int64_t size = length - breaks_.Count();
    const std::unique_ptr<char[]> text(new char[static_cast<std::size_t>(size)]);
    CopyWithoutBreaks(0, length, text.get());
    return DecodeUtf8(QByteArrayView(text.get(), size));
}

std::int64_t TextMapping::Length() const { return positions_.Length() - breaks_.Count(); }

// Scintilla ends a line at CR LF, at a lone CR and at a lone LF, and at each display break, which
// ends no line of the text.
std::int64_t TextMapping::LineCount() const {
    return Sci(QsciScintillaBase::SCI_GETLINECOUNT) - breaks_.Count();
}

} // namespace trindle::platform
