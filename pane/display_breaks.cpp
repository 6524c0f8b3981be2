#include "pane/display_breaks.h"

#include "engine/utf8_bytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace trindle::platform {
namespace {

using engine::utf8::IsContinuation;

// The offset of the first CR or LF in [from, size), or size; eight bytes a step.
std::int64_t NextLineEnd(const char* bytes, std::int64_t from, std::int64_t size) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    constexpr std::uint64_t kCr = kOnes * '\r';
    constexpr std::uint64_t kLf = kOnes * '\n';
    std::int64_t i = from;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        const std::uint64_t cr = word ^ kCr;
        const std::uint64_t lf = word ^ kLf;
        // A zero byte in either word is a line end.
        if ((((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighs)
            break;
    }
    for (; i < size; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n')
            return i;
    }
    return size;
}

} // namespace

std::vector<std::int64_t> DisplayBreaks::Plan(const char* bytes, std::int64_t size, std::int64_t longest,
                                              std::int64_t piece) {
    std::vector<std::int64_t> plan;
    std::int64_t lineStart = 0;
    while (lineStart <= size) {
        const std::int64_t lineEnd = NextLineEnd(bytes, lineStart, size);
        if (lineEnd - lineStart > longest) {
            // Inside a line there is no CR, so a character's start is all a cut needs; the last
            // piece is never empty.
            for (std::int64_t cut = lineStart + piece; cut < lineEnd; cut += piece) {
                while (cut < lineEnd && IsContinuation(bytes[cut]))
                    ++cut;
                if (cut < lineEnd)
                    plan.push_back(cut);
            }
        }
        lineStart = lineEnd + 1;
    }
    return plan;
}

std::int64_t DisplayBreaks::CopyWithout(const char* bytes, std::int64_t from, std::int64_t to,
                                        std::span<const std::int64_t> positions, char* out,
                                        std::vector<std::int64_t>* offsets) {
    char* const first = out;
    // Scintilla gives no pointer for an empty range (an empty document, say): a run of no bytes
    // copies nothing rather than handing memcpy a null pointer.
    const auto copy = [&](std::int64_t at, std::int64_t size) {
        if (size > 0)
            std::memcpy(out, bytes + (at - from), static_cast<std::size_t>(size));
        out += size;
    };
    std::int64_t pos = from;
    for (auto it = std::lower_bound(positions.begin(), positions.end(), from);
         it != positions.end() && *it < to; ++it) {
        copy(pos, *it - pos);
        if (offsets != nullptr)
            offsets->push_back(out - first);
        pos = *it + 1;
    }
    copy(pos, to - pos);
    return out - first;
}

QByteArray DisplayBreaks::Shown(QByteArray utf8, std::vector<std::int64_t>& breaks) {
    breaks = Plan(utf8.constData(), utf8.size());
    return WithBreaks(std::move(utf8), breaks);
}

// The breaks go in within the text's own buffer, grown in place where the allocator can (a large
// block is remapped, not copied), each piece moved once from the back: no second copy of a text of
// many megabytes.
QByteArray DisplayBreaks::WithBreaks(QByteArray utf8, std::vector<std::int64_t>& breaks) {
    if (breaks.empty())
        return utf8;
    const std::int64_t size = utf8.size();
    const auto count = static_cast<std::int64_t>(breaks.size());
    utf8.resize(size + count);
    char* data = utf8.data();
    std::int64_t end = size;
    for (std::int64_t k = count - 1; k >= 0; --k) {
        const std::int64_t from = breaks[static_cast<std::size_t>(k)];
        std::memmove(data + from + k + 1, data + from, static_cast<std::size_t>(end - from));
        data[from + k] = '\n';
        end = from;
    }
    for (std::int64_t k = 0; k < count; ++k)
        breaks[static_cast<std::size_t>(k)] += k;
    return utf8;
}

bool DisplayBreaks::IsBreak(std::int64_t pos) const {
    return std::binary_search(at_.begin(), at_.end(), pos);
}

std::int64_t DisplayBreaks::Before(std::int64_t pos) const {
    return std::lower_bound(at_.begin(), at_.end(), pos) - at_.begin();
}

// Break k sits at text position at_[k] - k, which never decreases with k: the document position is
// the text position plus the breaks that sit before it in the text.
std::int64_t DisplayBreaks::DocPosOf(std::int64_t textPos) const {
    std::int64_t lo = 0;
    std::int64_t hi = Count();
    while (lo < hi) {
        const std::int64_t mid = (lo + hi) / 2;
        if (at_[static_cast<std::size_t>(mid)] - mid < textPos)
            lo = mid + 1;
        else
            hi = mid;
    }
    return textPos + lo;
}

void DisplayBreaks::Touch(std::int64_t from, std::int64_t to) {
    if (touched_.from > touched_.to)
        touched_ = {from, to};
    else
        touched_ = {std::min(touched_.from, from), std::max(touched_.to, to)};
}

void DisplayBreaks::Insert(std::int64_t at, std::int64_t length, const std::vector<std::int64_t>& breaks,
                           bool rebreak) {
    if (touched_.from <= touched_.to) {
        touched_.from += touched_.from >= at ? length : 0;
        touched_.to += touched_.to >= at ? length : 0;
    }
    changed_ = true;
    auto first = std::lower_bound(at_.begin(), at_.end(), at);
    for (auto it = first; it != at_.end(); ++it)
        *it += length;
    std::vector<std::int64_t> inserted;
    inserted.reserve(breaks.size());
    for (const std::int64_t offset : breaks) {
        if (offset >= 0 && offset < length)
            inserted.push_back(at + offset);
    }
    at_.insert(first, inserted.begin(), inserted.end());
    if (!rebreak && static_cast<std::int64_t>(breaks.size()) != length)
        breaksOnly_ = false;
}

std::vector<std::int64_t> DisplayBreaks::Delete(std::int64_t at, std::int64_t length, bool rebreak) {
    if (touched_.from <= touched_.to) {
        const auto moved = [&](std::int64_t pos) { return pos < at ? pos : std::max(at, pos - length); };
        touched_ = {moved(touched_.from), moved(touched_.to)};
    }
    changed_ = true;
    const auto first = std::lower_bound(at_.begin(), at_.end(), at);
    const auto last = std::lower_bound(first, at_.end(), at + length);
    std::vector<std::int64_t> offsets;
    offsets.reserve(static_cast<std::size_t>(last - first));
    for (auto it = first; it != last; ++it)
        offsets.push_back(*it - at);
    if (!rebreak && static_cast<std::int64_t>(offsets.size()) != length)
        breaksOnly_ = false;
    const auto after = at_.erase(first, last);
    for (auto it = after; it != at_.end(); ++it)
        *it -= length;
    return offsets;
}

void DisplayBreaks::Inserting(std::int64_t at, std::int64_t length, Origin origin, bool collected,
                              const std::vector<std::int64_t>& breaks) {
    if (length <= 0)
        return;
    switch (origin) {
    case Origin::kUser:
        Insert(at, length, breaks, rebreaking_);
        if (collected) {
            historyHasBreaks_ = historyHasBreaks_ || !breaks.empty();
            undo_.push_back(Record{breaks, length, rebreaking_});
            redo_.clear();
        }
        Touch(at, at + length);
        return;
    case Origin::kUndo:
        // Undoing a deletion: its bytes come back with the breaks they held.
        if (!undo_.empty() && undo_.back().length == length) {
            Insert(at, length, undo_.back().breaks, undo_.back().rebreak);
            redo_.push_back(std::move(undo_.back()));
            undo_.pop_back();
            return;
        }
        break;
    case Origin::kRedo:
        if (!redo_.empty() && redo_.back().length == length) {
            Insert(at, length, redo_.back().breaks, redo_.back().rebreak);
            undo_.push_back(std::move(redo_.back()));
            redo_.pop_back();
            return;
        }
        break;
    }
    // A change without its record (the history was kept while this list was not): its bytes are
    // taken as text.
    Insert(at, length, {}, false);
}

void DisplayBreaks::Deleting(std::int64_t at, std::int64_t length, Origin origin, bool collected) {
    if (length <= 0)
        return;
    // The record of the change undone or redone says whether it moved breaks alone.
    const bool rebreak = origin == Origin::kUser   ? rebreaking_
                         : origin == Origin::kUndo ? !undo_.empty() && undo_.back().rebreak
                                                   : !redo_.empty() && redo_.back().rebreak;
    std::vector<std::int64_t> offsets = Delete(at, length, rebreak);
    switch (origin) {
    case Origin::kUser:
        if (collected) {
            historyHasBreaks_ = historyHasBreaks_ || !offsets.empty();
            undo_.push_back(Record{std::move(offsets), length, rebreak});
            redo_.clear();
        }
        Touch(at, at);
        return;
    case Origin::kUndo:
        if (!undo_.empty()) {
            redo_.push_back(Record{std::move(offsets), length, rebreak});
            undo_.pop_back();
        }
        return;
    case Origin::kRedo:
        if (!redo_.empty()) {
            undo_.push_back(Record{std::move(offsets), length, rebreak});
            redo_.pop_back();
        }
        return;
    }
}

void DisplayBreaks::ForgetHistory() {
    historyHasBreaks_ = false;
    undo_.clear();
    redo_.clear();
}

bool DisplayBreaks::RedoIsBreaksOnly() const { return !redo_.empty() && redo_.back().BreaksOnly(); }

bool DisplayBreaks::TakeBreaksOnly() {
    const bool only = changed_ && breaksOnly_;
    breaksOnly_ = true;
    changed_ = false;
    return only;
}

DisplayBreaks::Touched DisplayBreaks::TakeTouched() {
    const Touched touched = touched_;
    touched_ = {1, 0};
    return touched;
}

void DisplayBreaks::Assign(std::vector<std::int64_t> positions) { at_ = std::move(positions); }

} // namespace trindle::platform
