#include "pane/utf16_positions.h"

#include "encoding/utf8_units.h"
#include "engine/parallel_pieces.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <limits>

namespace trindle::platform {

using engine::ForEachPiece;
using engine::PiecesFor;

Utf16Positions::Utf16Positions(QsciScintillaBase& editor, std::int64_t pieceBytes)
    : editor_(editor), pieceBytes_(std::max<std::int64_t>(pieceBytes, 4)) {}

Utf16Positions::~Utf16Positions() { QObject::disconnect(reports_); }

long Utf16Positions::Sci(unsigned int msg, std::uintptr_t wParam, std::intptr_t lParam) const {
    return editor_.SendScintilla(msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

// A pointer to `size` bytes from `from`. Scintilla only closes its gap when the range straddles
// it, and then moves it by at most the range, so reading one piece at a time stays cheap.
const char* Utf16Positions::Range(std::int64_t from, std::int64_t size) const {
    return reinterpret_cast<const char*>(Sci(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                             static_cast<std::uintptr_t>(from),
                                             static_cast<std::intptr_t>(size)));
}

void Utf16Positions::Attach() {
    Sci(QsciScintillaBase::SCI_SETMODEVENTMASK,
        QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE);
    QObject::disconnect(reports_);
    reports_ = QObject::connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, &editor_,
                                [this](int position, int type, const char*, int length, int, int, int, int,
                                       int, int) { OnModified(position, type, length); });
    lost_ = true;
    anchor_.valid = false;
}

void Utf16Positions::OnModified(int position, int type, int length) {
    anchor_.valid = false;
    if (lost_)
        return;
    // The report carries 32-bit positions: beyond them the index counts the document again.
    const std::int64_t total = startByte_.back() + bytes_.back();
    if (position < 0 || length < 0 || total + length > std::numeric_limits<int>::max()) {
        lost_ = true;
        return;
    }
    if ((type & QsciScintillaBase::SC_MOD_BEFOREINSERT) != 0)
        Inserted(position, length);
    else if ((type & QsciScintillaBase::SC_MOD_BEFOREDELETE) != 0)
        Deleted(position, length);
}

void Utf16Positions::Replaced(std::int64_t from, std::int64_t to, std::int64_t insertedBytes) {
    anchor_.valid = false;
    if (lost_)
        return;
    Deleted(from, to - from);
    Inserted(from, insertedBytes);
}

// The piece holding the byte at bytePos; the end of the text belongs to the last piece.
std::size_t Utf16Positions::PieceAt(std::int64_t bytePos) const {
    const auto after = std::upper_bound(startByte_.begin(), startByte_.end(), bytePos);
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - startByte_.begin() - 1, 0));
}

// The byte starts from `piece` on follow the bytes; their unit starts wait for Refresh.
void Utf16Positions::StartsFrom(std::size_t piece) {
    for (std::size_t k = std::max<std::size_t>(piece, 1); k < bytes_.size(); ++k)
        startByte_[k] = startByte_[k - 1] + bytes_[k - 1];
    staleFrom_ = std::min(staleFrom_, piece);
}

void Utf16Positions::Inserted(std::int64_t at, std::int64_t bytes) {
    if (bytes <= 0)
        return;
    if (at < 0 || at > startByte_.back() + bytes_.back()) {
        lost_ = true;
        return;
    }
    const std::size_t k = PieceAt(at);
    bytes_[k] += bytes;
    dirty_[k] = 1;
    StartsFrom(k);
}

void Utf16Positions::Deleted(std::int64_t at, std::int64_t bytes) {
    if (bytes <= 0)
        return;
    const std::int64_t end = at + bytes;
    if (at < 0 || end > startByte_.back() + bytes_.back()) {
        lost_ = true;
        return;
    }
    const std::size_t first = PieceAt(at);
    const std::size_t last = PieceAt(end - 1);
    if (first == last) {
        bytes_[first] -= bytes;
        dirty_[first] = 1;
    } else {
        // The head of the first piece and the tail of the last one stay; the pieces between go.
        bytes_[first] = at - startByte_[first];
        bytes_[last] = startByte_[last] + bytes_[last] - end;
        dirty_[first] = 1;
        dirty_[last] = 1;
        const auto from = static_cast<std::ptrdiff_t>(first + 1);
        const auto to = static_cast<std::ptrdiff_t>(last);
        bytes_.erase(bytes_.begin() + from, bytes_.begin() + to);
        units_.erase(units_.begin() + from, units_.begin() + to);
        startByte_.erase(startByte_.begin() + from, startByte_.begin() + to);
        startUnit_.erase(startUnit_.begin() + from, startUnit_.begin() + to);
        dirty_.erase(dirty_.begin() + from, dirty_.begin() + to);
    }
    // An emptied piece goes too, unless it is the only one (the later of the two first).
    for (std::size_t k : {first + 1, first}) {
        if (k < bytes_.size() && bytes_[k] == 0 && bytes_.size() > 1) {
            const auto gone = static_cast<std::ptrdiff_t>(k);
            bytes_.erase(bytes_.begin() + gone);
            units_.erase(units_.begin() + gone);
            startByte_.erase(startByte_.begin() + gone);
            startUnit_.erase(startUnit_.begin() + gone);
            dirty_.erase(dirty_.begin() + gone);
        }
    }
    startByte_[0] = 0;
    startUnit_[0] = 0;
    StartsFrom(std::min(first, bytes_.size() - 1));
}

// The units of consecutive pieces of `sizes` bytes from byte `from` on. Both sides of Scintilla's
// gap are read where they lie, so nothing moves: a count of UTF-16 units adds up over any cut of the
// bytes, even one inside a character. A long stretch (the whole text, after a store or an open) is
// counted on several cores.
std::vector<std::int64_t> Utf16Positions::UnitsOfPieces(std::int64_t from,
                                                        const std::vector<std::int64_t>& sizes) const {
    constexpr std::int64_t kInParallelFrom = std::int64_t{4} << 20;
    const std::int64_t total = Sci(QsciScintillaBase::SCI_GETLENGTH);
    const std::int64_t gap = std::clamp<std::int64_t>(Sci(QsciScintillaBase::SCI_GETGAPPOSITION), 0, total);
    const char* before = Range(0, gap);
    const char* after = Range(gap, total - gap);
    std::vector<std::int64_t> starts(sizes.size() + 1, from);
    for (std::size_t k = 0; k < sizes.size(); ++k)
        starts[k + 1] = starts[k] + sizes[k];
    std::vector<std::int64_t> units(sizes.size(), 0);
    const auto count = [&](std::size_t k) {
        const std::int64_t a = starts[k];
        const std::int64_t b = starts[k + 1];
        std::int64_t n = 0;
        if (a < gap)
            n += Utf16UnitsIn(before + a, std::min(b, gap) - a);
        if (b > gap) {
            const std::int64_t a2 = std::max(a, gap);
            n += Utf16UnitsIn(after + (a2 - gap), b - a2);
        }
        units[k] = n;
    };
    const std::int64_t span = starts.back() - from;
    const int pieces = span >= kInParallelFrom ? PiecesFor(span) : 1;
    const auto n = static_cast<std::int64_t>(sizes.size());
    ForEachPiece(pieces, [&](int piece) {
        for (std::int64_t k = n * piece / pieces; k < n * (piece + 1) / pieces; ++k)
            count(static_cast<std::size_t>(k));
    });
    return units;
}

// Cuts the whole document into pieces and counts them.
void Utf16Positions::Rebuild() const {
    const std::int64_t total = Sci(QsciScintillaBase::SCI_GETLENGTH);
    std::vector<std::int64_t> sizes;
    std::int64_t at = 0;
    do {
        sizes.push_back(std::min(pieceBytes_, total - at));
        at += sizes.back();
    } while (at < total);
    const std::vector<std::int64_t> units = UnitsOfPieces(0, sizes);
    bytes_ = sizes;
    units_ = units;
    startByte_.resize(sizes.size());
    startUnit_.resize(sizes.size());
    dirty_.assign(sizes.size(), 0);
    startByte_[0] = 0;
    startUnit_[0] = 0;
    for (std::size_t k = 1; k < sizes.size(); ++k) {
        startByte_[k] = startByte_[k - 1] + bytes_[k - 1];
        startUnit_[k] = startUnit_[k - 1] + units_[k - 1];
    }
    staleFrom_ = bytes_.size();
    lost_ = false;
}

// Counts the marked pieces again, cutting a grown one into pieces of the usual size and joining a
// shrunk one to the piece before it, and brings the unit starts up to date.
void Utf16Positions::Refresh() const {
    if (lost_ || startByte_.back() + bytes_.back() != Sci(QsciScintillaBase::SCI_GETLENGTH)) {
        Rebuild();
        return;
    }
    if (staleFrom_ >= bytes_.size())
        return;
    if (!CountMarkedInPlace())
        Reshape();
}

// Mostly (a key press) the marked pieces keep a usual size: counted again where they are. False,
// with the pieces counted so far unmarked, at the first marked piece that grew or shrank too much.
bool Utf16Positions::CountMarkedInPlace() const {
    for (std::size_t k = staleFrom_; k < bytes_.size(); ++k) {
        if (dirty_[k]) {
            if (bytes_[k] >= 2 * pieceBytes_ || (bytes_[k] < pieceBytes_ / 4 && bytes_.size() > 1))
                return false;
            units_[k] = Utf16UnitsIn(Range(startByte_[k], bytes_[k]), bytes_[k]);
            dirty_[k] = 0;
        }
    }
    startUnit_[0] = 0;
    for (std::size_t k = std::max<std::size_t>(staleFrom_, 1); k < bytes_.size(); ++k)
        startUnit_[k] = startUnit_[k - 1] + units_[k - 1];
    staleFrom_ = bytes_.size();
    return true;
}

// Cuts the marked pieces again to the usual size and counts them.
void Utf16Positions::Reshape() const {
    // From the piece before the first one touched, so that a shrunk piece can join it.
    const std::size_t from = staleFrom_ > 0 ? staleFrom_ - 1 : 0;
    std::vector<std::int64_t> bytes(bytes_.begin() + static_cast<std::ptrdiff_t>(from), bytes_.end());
    std::vector<std::int64_t> units(units_.begin() + static_cast<std::ptrdiff_t>(from), units_.end());
    std::vector<char> dirty(dirty_.begin() + static_cast<std::ptrdiff_t>(from), dirty_.end());
    bytes_.resize(from);
    units_.resize(from);
    dirty_.resize(from);
    std::int64_t at = startByte_[from];
    for (std::size_t j = 0; j < bytes.size(); ++j) {
        if (!dirty[j]) {
            bytes_.push_back(bytes[j]);
            units_.push_back(units[j]);
            dirty_.push_back(0);
            at += bytes[j];
            continue;
        }
        at = AppendCut(from, at, bytes[j]);
    }
    if (bytes_.empty()) {
        bytes_.push_back(0);
        units_.push_back(0);
        dirty_.push_back(0);
    }
    startByte_.resize(bytes_.size());
    startUnit_.resize(bytes_.size());
    startByte_[0] = 0;
    startUnit_[0] = 0;
    for (std::size_t k = std::max<std::size_t>(from, 1); k < bytes_.size(); ++k) {
        startByte_[k] = startByte_[k - 1] + bytes_[k - 1];
        startUnit_[k] = startUnit_[k - 1] + units_[k - 1];
    }
    staleFrom_ = bytes_.size();
}

// Appends the `size` bytes at byte `at` as pieces of the usual size, a small one joined to the piece
// before it (one of those from `from` on); returns the byte after them.
std::int64_t Utf16Positions::AppendCut(std::size_t from, std::int64_t at, std::int64_t size) const {
    std::vector<std::int64_t> sizes;
    for (std::int64_t left = size; left > 0; left -= sizes.back())
        sizes.push_back(left >= 2 * pieceBytes_ ? pieceBytes_ : left);
    const std::vector<std::int64_t> counts = UnitsOfPieces(at, sizes);
    for (std::size_t c = 0; c < sizes.size(); ++c) {
        const std::int64_t pieceSize = sizes[c];
        const std::int64_t pieceUnits = counts[c];
        if (pieceSize < pieceBytes_ / 4 && bytes_.size() > from &&
            bytes_.back() + pieceSize <= 2 * pieceBytes_) {
            bytes_.back() += pieceSize;
            units_.back() += pieceUnits;
        } else {
            bytes_.push_back(pieceSize);
            units_.push_back(pieceUnits);
            dirty_.push_back(0);
        }
        at += pieceSize;
    }
    return at;
}

std::int64_t Utf16Positions::UnitsOf(std::int64_t bytePos) const {
    Refresh();
    const std::int64_t total = startByte_.back() + bytes_.back();
    bytePos = std::clamp<std::int64_t>(bytePos, 0, total);
    const std::size_t k = PieceAt(bytePos);
    std::int64_t fromByte = startByte_[k];
    std::int64_t fromUnit = startUnit_[k];
    if (anchor_.valid && anchor_.bytePos <= bytePos && anchor_.bytePos >= fromByte) {
        fromByte = anchor_.bytePos;
        fromUnit = anchor_.unitPos;
    }
    // Counting by lead bytes adds up over any split of the bytes, even inside a character.
    const std::int64_t units =
        fromUnit + Utf16UnitsIn(Range(fromByte, bytePos - fromByte), bytePos - fromByte);
    anchor_ = Anchor{true, bytePos, units};
    return units;
}

std::int64_t Utf16Positions::BytesOf(std::int64_t unitPos, bool roundUp) const {
    if (unitPos <= 0)
        return 0;
    Refresh();
    const std::int64_t total = startByte_.back() + bytes_.back();
    if (unitPos >= startUnit_.back() + units_.back())
        return total;
    // The last piece with fewer units before it than the target. A character that straddles its
    // end is counted in it; the count below steps over the character's remaining bytes.
    const auto after = std::lower_bound(startUnit_.begin(), startUnit_.end(), unitPos);
    const auto k = static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - startUnit_.begin() - 1, 0));
    std::int64_t fromByte = startByte_[k];
    std::int64_t fromUnit = startUnit_[k];
    const std::int64_t end = std::min(total, startByte_[k] + bytes_[k] + 4);
    if (anchor_.valid && anchor_.unitPos <= unitPos && anchor_.bytePos >= fromByte &&
        anchor_.bytePos <= end) {
        fromByte = anchor_.bytePos;
        fromUnit = anchor_.unitPos;
    }
    std::int64_t passed = 0;
    const std::int64_t offset = Utf8OffsetOfUnits(Range(fromByte, end - fromByte), end - fromByte,
                                                  unitPos - fromUnit, roundUp, &passed);
    const std::int64_t bytePos = fromByte + offset;
    anchor_ = Anchor{true, bytePos, fromUnit + passed};
    return bytePos;
}

std::int64_t Utf16Positions::Length() const {
    Refresh();
    return startUnit_.back() + units_.back();
}

// Both sides of Scintilla's gap are read where they lie, and the pair that the gap may split is
// looked at on its own.
std::int64_t Utf16Positions::CrLfPairs() const {
    const std::int64_t total = Sci(QsciScintillaBase::SCI_GETLENGTH);
    const std::int64_t gap = std::clamp<std::int64_t>(Sci(QsciScintillaBase::SCI_GETGAPPOSITION), 0, total);
    const char* before = Range(0, gap);
    std::int64_t pairs = CrLfPairsIn(before, gap);
    const char* after = Range(gap, total - gap);
    pairs += CrLfPairsIn(after, total - gap);
    if (gap > 0 && gap < total && before[gap - 1] == '\r' && after[0] == '\n')
        ++pairs;
    return pairs;
}

} // namespace trindle::platform
