#include "platform/utf16_positions.h"

#include "platform/utf8_units.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>

namespace trindle::platform {

long Utf16Positions::Sci(unsigned int msg, std::uintptr_t wParam, std::intptr_t lParam) const {
    return editor_.SendScintilla(msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

// A pointer to `size` bytes from `from`. Scintilla only closes its gap when the range straddles
// it, so this stays cheap while the user edits elsewhere in a large text.
const char* Utf16Positions::Range(std::int64_t from, std::int64_t size) const {
    return reinterpret_cast<const char*>(Sci(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                             static_cast<std::uintptr_t>(from),
                                             static_cast<std::intptr_t>(size)));
}

void Utf16Positions::Attach() {
    Sci(QsciScintillaBase::SCI_ALLOCATELINECHARACTERINDEX, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    Invalidate();
}

bool Utf16Positions::RepairAround(std::int64_t bytePos) {
    using Base = QsciScintillaBase;
    const std::int64_t lines = Sci(Base::SCI_GETLINECOUNT);
    const std::int64_t line = Sci(Base::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(bytePos));
    bool holds = true;
    for (std::int64_t l = std::max<std::int64_t>(line - 1, 0); holds && l <= std::min(line + 1, lines - 2);
         ++l) {
        const auto at = static_cast<std::uintptr_t>(l);
        const std::int64_t from = Sci(Base::SCI_POSITIONFROMLINE, at);
        const std::int64_t size = Sci(Base::SCI_POSITIONFROMLINE, at + 1) - from;
        const std::int64_t units =
            Sci(Base::SCI_INDEXPOSITIONFROMLINE, at + 1, Base::SC_LINECHARACTERINDEX_UTF16) -
            Sci(Base::SCI_INDEXPOSITIONFROMLINE, at, Base::SC_LINECHARACTERINDEX_UTF16);
        holds = units == Utf16UnitsIn(Range(from, size), size);
    }
    if (holds) {
        return false;
    }
    Sci(Base::SCI_RELEASELINECHARACTERINDEX, Base::SC_LINECHARACTERINDEX_UTF16);
    Sci(Base::SCI_ALLOCATELINECHARACTERINDEX, Base::SC_LINECHARACTERINDEX_UTF16);
    Invalidate();
    return true;
}

// The owner keeps Scintilla's save point at the last state it has seen and calls Invalidate after
// its own changes; a change Scintilla makes itself leaves the save point. So a position remembered at
// the save point is good exactly while the document is still there.
bool Utf16Positions::AtSavePoint() const { return Sci(QsciScintillaBase::SCI_GETMODIFY) == 0; }

void Utf16Positions::Remember(std::int64_t line, std::int64_t bytePos, std::int64_t unitPos) const {
    anchor_ = Anchor{AtSavePoint(), line, bytePos, unitPos};
}

const Utf16Positions::Checkpoints* Utf16Positions::CheckpointsFor(std::int64_t line, std::int64_t lineStart,
                                                                  std::int64_t lineEnd) const {
    if (lineEnd - lineStart < kLongLineBytes) {
        return nullptr;
    }
    Checkpoints& c = checkpoints_;
    if (c.valid && c.line == line && c.lineStart == lineStart && c.generation == generation_ &&
        AtSavePoint()) {
        return &c;
    }
    c.units.clear();
    std::int64_t units = 0;
    for (std::int64_t at = lineStart; at < lineEnd; at += kCheckpointBytes) {
        c.units.push_back(units);
        const std::int64_t size = std::min(kCheckpointBytes, lineEnd - at);
        units += Utf16UnitsIn(Range(at, size), size);
    }
    c.valid = AtSavePoint();
    c.generation = generation_;
    c.line = line;
    c.lineStart = lineStart;
    return &c;
}

std::int64_t Utf16Positions::UnitsOf(std::int64_t bytePos) const {
    const std::int64_t length = Sci(QsciScintillaBase::SCI_GETLENGTH);
    bytePos = std::clamp<std::int64_t>(bytePos, 0, length);
    const std::int64_t line =
        Sci(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(bytePos));
    std::int64_t fromByte = Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
    std::int64_t fromUnit =
        Sci(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, static_cast<std::uintptr_t>(line),
            QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    const std::int64_t lineEnd =
        line + 1 < Sci(QsciScintillaBase::SCI_GETLINECOUNT)
            ? Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line + 1))
            : length;
    if (const Checkpoints* c = CheckpointsFor(line, fromByte, lineEnd)) {
        // Counting by lead bytes adds up over any split of the bytes, even inside a character.
        const std::int64_t k = (bytePos - fromByte) / kCheckpointBytes;
        fromUnit += c->units[static_cast<std::size_t>(k)];
        fromByte += k * kCheckpointBytes;
    }
    if (anchor_.valid && anchor_.line == line && anchor_.bytePos <= bytePos && anchor_.bytePos >= fromByte &&
        AtSavePoint()) {
        fromByte = anchor_.bytePos;
        fromUnit = anchor_.unitPos;
    }
    const std::int64_t units =
        fromUnit + Utf16UnitsIn(Range(fromByte, bytePos - fromByte), bytePos - fromByte);
    Remember(line, bytePos, units);
    return units;
}

std::int64_t Utf16Positions::BytesOf(std::int64_t unitPos, bool roundUp) const {
    if (unitPos <= 0) {
        return 0;
    }
    const std::int64_t lineCount = Sci(QsciScintillaBase::SCI_GETLINECOUNT);
    std::int64_t line =
        Sci(QsciScintillaBase::SCI_LINEFROMINDEXPOSITION, static_cast<std::uintptr_t>(unitPos),
            QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    line = std::clamp<std::int64_t>(line, 0, lineCount - 1);
    std::int64_t fromByte = Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
    std::int64_t fromUnit =
        Sci(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, static_cast<std::uintptr_t>(line),
            QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    // The count never passes the end of the line: a position beyond it is clamped there (the end of
    // the text, or the end of the line ending on a line that is not the last).
    const std::int64_t lineEnd = line + 1 < lineCount ? Sci(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                                            static_cast<std::uintptr_t>(line + 1))
                                                      : Sci(QsciScintillaBase::SCI_GETLENGTH);
    if (const Checkpoints* c = CheckpointsFor(line, fromByte, lineEnd)) {
        // The last checkpoint with fewer units before it than the target. A character that straddles
        // it is counted already; the count below steps over its remaining bytes.
        const auto after = std::lower_bound(c->units.begin(), c->units.end(), unitPos - fromUnit);
        const auto k = std::max<std::ptrdiff_t>(after - c->units.begin() - 1, 0);
        fromUnit += c->units[static_cast<std::size_t>(k)];
        fromByte += k * kCheckpointBytes;
    }
    if (anchor_.valid && anchor_.line == line && anchor_.unitPos <= unitPos && anchor_.bytePos >= fromByte &&
        AtSavePoint()) {
        fromByte = anchor_.bytePos;
        fromUnit = anchor_.unitPos;
    }
    std::int64_t passed = 0;
    const std::int64_t offset = Utf8OffsetOfUnits(Range(fromByte, lineEnd - fromByte), lineEnd - fromByte,
                                                  unitPos - fromUnit, roundUp, &passed);
    const std::int64_t bytePos = fromByte + offset;
    Remember(line, bytePos, fromUnit + passed);
    return bytePos;
}

std::int64_t Utf16Positions::Length() const { return UnitsOf(Sci(QsciScintillaBase::SCI_GETLENGTH)); }

} // namespace trindle::platform
