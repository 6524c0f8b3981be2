// Reverse on UTF-8: every character is written, its bytes in their own order, at the mirrored place,
// a CR LF pair staying CR LF. A character outside the set that always stands alone (four-byte
// characters, combining marks, joiners, the scripts whose letters join) stops the mirror, and the
// text goes to ReverseText.
//
// A large text is cut into pieces at character starts, never between the CR and the LF of a pair;
// piece k of the text is mirrored into the mirrored part of the result on a thread of its own.
#include "engine/reverse_utf8.h"

#include "engine/new_string.h"
#include "engine/parallel_pieces.h"
#include "engine/placeholder_candidates.h"
#include "engine/unit_kernels.h"
#include "engine/utf8_bytes.h"

#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string.h>
#include <vector>

namespace trindle::engine {
namespace {

// Reverse refuses a text that holds every placeholder candidate, found here by their bytes.
bool HoldsEveryCandidate(const Utf8Text& text, int pieces) {
    for (const std::string_view candidate : kPlaceholderCandidates) {
        const auto length = static_cast<std::int64_t>(candidate.size());
        std::atomic<bool> found{false};
        // Each piece reaches into the next by the candidate's length less one.
        ForEachPiece(pieces, [&](int k) {
            const std::int64_t from = text.size * k / pieces;
            const std::int64_t to =
                std::min<std::int64_t>(text.size, text.size * (k + 1) / pieces + length - 1);
            if (to - from >= length && ::memmem(text.bytes + from, std::size_t(to - from), candidate.data(),
                                                candidate.size()) != nullptr) {
                found.store(true, std::memory_order_relaxed);
            }
        });
        if (!found.load())
            return false;
    }
    return true;
}

// Bytes [from, to) mirrored into out (the whole result, `size` bytes); false at the first character
// that may join a neighbour, or once `stop` is set by another piece.
bool MirrorPiece(const unsigned char* p, std::int64_t size, std::int64_t from, std::int64_t to, char* out,
                 const std::atomic<bool>& stop) {
    std::int64_t i = from;
    std::int64_t nextLook = from + (std::int64_t{1} << 16);
    while (i < to) {
        if (i >= nextLook) {
            if (stop.load(std::memory_order_relaxed))
                return false;
            nextLook = i + (std::int64_t{1} << 16);
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c == '\r' && i + 1 < to && p[i + 1] == '\n') {
                out[size - i - 2] = '\r';
                out[size - i - 1] = '\n';
                i += 2;
                continue;
            }
            out[size - 1 - i] = static_cast<char>(c);
            ++i;
            continue;
        }
        // Assembled without the checks of utf8::DecodeAt: the text is well-formed, and on bytes that
        // are not, this mirrors an overlong form or a lead without its continuation as one character
        // where DecodeAt's U+FFFD would send the text to ReverseText.
        char16_t unit = 0;
        int length = 0;
        if (c >= 0xC0 && c < 0xE0 && i + 2 <= size) {
            unit = static_cast<char16_t>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
            length = 2;
        } else if (c >= 0xE0 && c < 0xF0 && i + 3 <= size) {
            unit = static_cast<char16_t>(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            length = 3;
        }
        if (length == 0 || !detail::IsPlainUnit(unit))
            return false;
        std::memcpy(out + (size - i - length), p + i, std::size_t(length));
        i += length;
    }
    return true;
}

bool CleanCut(const unsigned char* p, std::int64_t at) {
    return !utf8::IsContinuation(p[at]) && !(p[at] == '\n' && p[at - 1] == '\r');
}

} // namespace

namespace detail {

Utf8ReverseOutcome ReverseUtf8InPieces(const Utf8Text& text, int pieces) {
    if (!text.skips.empty())
        return {};
    pieces = std::max(pieces, 1);
    const auto* p = reinterpret_cast<const unsigned char*>(text.bytes);
    std::vector<std::int64_t> cuts{0};
    for (int k = 1; k < pieces; ++k) {
        std::int64_t at = std::max(cuts.back(), text.size * k / pieces);
        const std::int64_t limit = std::min(text.size, at + 64);
        while (at > 0 && at < limit && !CleanCut(p, at))
            ++at;
        cuts.push_back(at < limit ? at : cuts.back());
    }
    cuts.push_back(text.size);
    QByteArray out(static_cast<qsizetype>(text.size), Qt::Uninitialized);
    AdviseHugePages(out.data(), static_cast<std::size_t>(out.size()));
    std::atomic<bool> failed{false};
    ForEachPiece(pieces, [&](int k) {
        const auto piece = static_cast<std::size_t>(k);
        if (!MirrorPiece(p, text.size, cuts[piece], cuts[piece + 1], out.data(), failed))
            failed.store(true, std::memory_order_relaxed);
    });
    Utf8ReverseOutcome outcome;
    if (failed.load())
        return outcome;
    outcome.done = true;
    if (!HoldsEveryCandidate(text, pieces))
        outcome.result = std::move(out);
    return outcome;
}

} // namespace detail

Utf8ReverseOutcome ReverseUtf8(const Utf8Text& text) {
    return detail::ReverseUtf8InPieces(text, PiecesFor(text.size));
}

} // namespace trindle::engine
