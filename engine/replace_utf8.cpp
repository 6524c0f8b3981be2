#include "engine/replace_utf8.h"

#include "engine/byte_searcher.h"
#include "engine/new_string.h"
#include "engine/parallel_pieces.h"
#include "engine/replace_in_pieces.h"
#include "engine/utf8_bytes.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace trindle::engine {

std::optional<Utf8FindReplace> Utf8FindReplace::Of(QStringView find, QStringView replacement) {
    if (find.isEmpty() || !find.isValidUtf16() || !replacement.isValidUtf16())
        return std::nullopt;
    return Utf8FindReplace{find.toUtf8(), replacement.toUtf8(), find.size(), replacement.size()};
}

namespace {

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The UTF-16 units that the well-formed UTF-8 bytes spell: one for each character, two for one of
// four bytes.
std::int64_t UnitsOf(std::string_view bytes) {
    std::int64_t units = 0;
    for (const char c : bytes)
        units += utf8::UnitsOfByte(static_cast<unsigned char>(c));
    return units;
}

// The UTF-8 bytes of a replace in pieces. The text may be cut anywhere: an occurrence begins on a
// character's first byte, so the occurrences that begin in a piece are those the whole pass finds
// there, but for one that runs over a cut. A scan reads no further than the end of the last
// occurrence it may find.
class Utf8Pieces {
public:
    using Unit = char;
    using Searcher = detail::ByteSearcher;

    Utf8Pieces(std::string_view text, std::string_view find, std::string_view replacement)
        : text_(text), find_(find), replacement_(replacement) {}

    std::unique_ptr<Searcher> NewSearcher() const { return std::make_unique<Searcher>(find_); }
    std::int64_t Bound(std::int64_t limit) const { return std::min(Size(), limit + FindSize() - 1); }
    std::int64_t Find(Searcher& searcher, std::int64_t bound, std::int64_t pos) const {
        return searcher.Find(text_.data(), bound, pos);
    }
    std::int64_t Size() const { return static_cast<std::int64_t>(text_.size()); }
    std::int64_t FindSize() const { return static_cast<std::int64_t>(find_.size()); }
    std::int64_t ReplacementSize() const { return static_cast<std::int64_t>(replacement_.size()); }
    const char* Units() const { return text_.data(); }
    const char* ReplacementUnits() const { return replacement_.data(); }

private:
    std::string_view text_;
    std::string_view find_;
    std::string_view replacement_;
};

} // namespace

bool OccursInUtf8(std::string_view text, const Utf8FindReplace& texts) {
    detail::ByteSearcher searcher(View(texts.find));
    const std::int64_t at = searcher.Find(text.data(), static_cast<std::int64_t>(text.size()), 0);
    if (at < 0)
        return false;
    // A character is at least one byte and at most two units for its bytes' four: the units before
    // the occurrence are counted only where their bytes alone could reach the limit.
    constexpr std::int64_t kLimit = std::numeric_limits<qint32>::max();
    return at < kLimit || UnitsOf(text.substr(0, static_cast<std::size_t>(at))) < kLimit;
}

Utf8Replacement ReplaceEveryUtf8(std::string_view text, const Utf8FindReplace& texts) {
    return detail::ReplaceUtf8InPieces(text, texts, PiecesFor(static_cast<std::int64_t>(text.size())));
}

namespace detail {

Utf8Replacement ReplaceUtf8InPieces(std::string_view text, const Utf8FindReplace& texts, int pieces) {
    const Utf8Pieces bytes(text, View(texts.find), View(texts.replacement));
    PiecesToReplace<Utf8Pieces> plan(bytes, std::max(pieces, 1));
    const std::int64_t out = plan.ResultSize();
    Utf8Replacement result{QByteArray(static_cast<qsizetype>(out), Qt::Uninitialized),
                           plan.Occurrences() * (texts.replacementUnits - texts.findUnits)};
    AdviseHugePages(result.bytes.data(), static_cast<std::size_t>(out));
    plan.Write(result.bytes.data()); // the data taken once, before the threads
    return result;
}

} // namespace detail
} // namespace trindle::engine
