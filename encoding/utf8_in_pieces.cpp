#include "encoding/utf8_in_pieces.h"

#include "engine/new_string.h"
#include "engine/parallel_pieces.h"

#include <QStringEncoder>

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRINDLE_HAVE_AVX2_UNITS 1
#include <immintrin.h>
#endif

namespace trindle::platform {

using engine::ForEachPiece;
using engine::PiecesFor;

namespace {

bool IsHigh(char16_t u) { return (u & 0xFC00) == 0xD800; }
bool IsLow(char16_t u) { return (u & 0xFC00) == 0xDC00; }

// The UTF-8 bytes of `size` units, and whether every surrogate among them is half of a pair.
struct Utf8Size {
    std::int64_t bytes = 0;
    bool paired = true;
};

// One byte a unit, one more from U+0080 and another from U+0800; a pair is four bytes, two a half.
// Units [from, size) and the pairs of neighbours that end in them.
void Utf8SizeScalar(const char16_t* units, std::int64_t from, std::int64_t size, Utf8Size& out) {
    unsigned unpaired = 0;
    for (std::int64_t i = from; i < size; ++i) {
        const unsigned u = units[i];
        out.bytes += 1 + (u >= 0x80 ? 1 : 0) + (u >= 0x800 ? 1 : 0) - ((u & 0xF800) == 0xD800 ? 1 : 0);
    }
    // A low half must follow a high one and a high one must be followed by a low one.
    for (std::int64_t i = std::max<std::int64_t>(from, 1); i < size; ++i)
        unpaired |= static_cast<unsigned>(IsHigh(units[i - 1])) ^ static_cast<unsigned>(IsLow(units[i]));
    out.paired = out.paired && unpaired == 0;
}

#if defined(TRINDLE_HAVE_AVX2_UNITS)
// Sixteen units a step, the extra bytes of each added up in 16-bit lanes (at most two a step)
// before a lane can overflow; the pairs are checked against a second load one unit on, so a block
// needs one unit after it. Returns where the scalar loop takes over.
__attribute__((target("avx2"))) std::int64_t Utf8SizeAvx2(const char16_t* units, std::int64_t size,
                                                          Utf8Size& out) {
    const __m256i from80 = _mm256_set1_epi16(0x80);
    const __m256i from800 = _mm256_set1_epi16(0x800);
    const __m256i surrogateBits = _mm256_set1_epi16(static_cast<short>(0xF800));
    const __m256i surrogate = _mm256_set1_epi16(static_cast<short>(0xD800));
    const __m256i halfBits = _mm256_set1_epi16(static_cast<short>(0xFC00));
    const __m256i low = _mm256_set1_epi16(static_cast<short>(0xDC00));
    const __m256i ones = _mm256_set1_epi16(1);
    __m256i unpaired = _mm256_setzero_si256();
    std::int64_t extra = 0;
    std::int64_t i = 0;
    while (i + 17 <= size) {
        __m256i sum = _mm256_setzero_si256();
        for (int k = 0; k < 16000 && i + 17 <= size; ++k, i += 16) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + i));
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + i + 1));
            // Each comparison is -1 where it holds.
            sum = _mm256_sub_epi16(sum, _mm256_cmpeq_epi16(_mm256_max_epu16(v, from80), v));
            sum = _mm256_sub_epi16(sum, _mm256_cmpeq_epi16(_mm256_max_epu16(v, from800), v));
            sum = _mm256_add_epi16(sum, _mm256_cmpeq_epi16(_mm256_and_si256(v, surrogateBits), surrogate));
            const __m256i high = _mm256_cmpeq_epi16(_mm256_and_si256(v, halfBits), surrogate);
            const __m256i nextLow = _mm256_cmpeq_epi16(_mm256_and_si256(next, halfBits), low);
            unpaired = _mm256_or_si256(unpaired, _mm256_xor_si256(high, nextLow));
        }
        alignas(32) std::int32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_madd_epi16(sum, ones));
        for (const std::int32_t lane : lanes)
            extra += lane;
    }
    out.bytes += i + extra;
    // The block checked the pairs that end at units 1 to i; the first unit must not be a low half.
    out.paired = _mm256_testz_si256(unpaired, unpaired) != 0;
    return i;
}
#endif

Utf8Size Utf8SizeOf(const char16_t* units, std::int64_t size) {
    Utf8Size out;
    std::int64_t done = 0;
#if defined(TRINDLE_HAVE_AVX2_UNITS)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        done = Utf8SizeAvx2(units, size, out);
#endif
    Utf8SizeScalar(units, done, size, out);
    if (size > 0 && (IsLow(units[0]) || IsHigh(units[size - 1])))
        out.paired = false;
    return out;
}

// The line ends of one piece, as positions just after each end: the first and the last, their
// number, and the longest line between two of them. Lines that cross into the next piece are joined
// up once every piece is done.
struct PieceLines {
    std::int64_t ends = 0;
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t longest = 0;

    void End(std::int64_t at) {
        if (ends == 0)
            first = at;
        else
            longest = std::max(longest, at - last);
        last = at;
        ++ends;
    }
};

// An LF ends a line, and so does a CR whose next unit (which may lie in the next piece) is no LF.
void LinesScalar(const char16_t* units, std::int64_t from, std::int64_t to, std::int64_t total,
                 PieceLines& lines) {
    for (std::int64_t i = from; i < to; ++i) {
        if (units[i] == u'\n' || (units[i] == u'\r' && (i + 1 == total || units[i + 1] != u'\n')))
            lines.End(i + 1);
    }
}

#if defined(TRINDLE_HAVE_AVX2_UNITS)
// Sixteen units a step; the next units come from a second load one unit on, so a block needs one
// unit after it. Returns where the scalar loop takes over.
__attribute__((target("avx2,bmi"))) std::int64_t
LinesAvx2(const char16_t* units, std::int64_t from, std::int64_t to, std::int64_t total, PieceLines& lines) {
    const __m256i cr = _mm256_set1_epi16('\r');
    const __m256i lf = _mm256_set1_epi16('\n');
    std::int64_t i = from;
    for (; i + 16 <= to && i + 17 <= total; i += 16) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + i + 1));
        const __m256i end =
            _mm256_or_si256(_mm256_cmpeq_epi16(here, lf),
                            _mm256_andnot_si256(_mm256_cmpeq_epi16(next, lf), _mm256_cmpeq_epi16(here, cr)));
        // Two mask bits a unit: keep the low one.
        auto mask = static_cast<unsigned>(_mm256_movemask_epi8(end)) & 0x55555555u;
        while (mask != 0) {
            lines.End(i + __builtin_ctz(mask) / 2 + 1);
            mask &= mask - 1;
        }
    }
    return i;
}
#endif

PieceLines LinesOf(const char16_t* units, std::int64_t from, std::int64_t to, std::int64_t total) {
    PieceLines lines;
    std::int64_t done = from;
#if defined(TRINDLE_HAVE_AVX2_UNITS)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
    if (avx2)
        done = LinesAvx2(units, from, to, total, lines);
#endif
    LinesScalar(units, done, to, total, lines);
    return lines;
}

} // namespace

// Each piece's bytes written into their place, all pieces at once.
class Utf8InPieces::Writing {
public:
    explicit Writing(Utf8InPieces& owner)
        : background_(static_cast<int>(owner.written_.size()), Piece{&owner, owner.out_.data()}) {}
    void Join() { background_.Join(); }

    struct Piece {
        Utf8InPieces* owner;
        char* result; // taken once: data() may detach, which no thread should do

        void operator()(int piece) const noexcept {
            const auto p = std::size_t(piece);
            const std::int64_t from = owner->starts_[p];
            const std::int64_t to = owner->starts_[p + 1];
            try {
                QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
                const char* end =
                    encoder.appendToBuffer(result + owner->offsets_[p], owner->text_.sliced(from, to - from));
                owner->written_[p] = !encoder.hasError() && end == result + owner->offsets_[p + 1] ? 1 : 0;
            } catch (...) {
                owner->written_[p] = 0;
            }
        }
    };

private:
    engine::PiecesInBackground<Piece> background_;
};

Utf8InPieces::Utf8InPieces(QStringView text, bool countLines) : text_(text) {
    // The text is cut into pieces, never between the halves of a pair, and each piece is measured.
    const int pieces = PiecesFor(text.size());
    const char16_t* units = text.utf16();
    const std::int64_t total = text.size();
    starts_.resize(static_cast<std::size_t>(pieces) + 1);
    for (int piece = 0; piece <= pieces; ++piece) {
        std::int64_t at = total * piece / pieces;
        if (at > 0 && at < total && IsLow(units[at]) && IsHigh(units[at - 1]))
            ++at;
        starts_[std::size_t(piece)] = at;
    }
    std::vector<Utf8Size> sizes(static_cast<std::size_t>(pieces));
    std::vector<PieceLines> lines(countLines ? static_cast<std::size_t>(pieces) : 0);
    ForEachPiece(pieces, [&](int piece) {
        const auto p = std::size_t(piece);
        sizes[p] = Utf8SizeOf(units + starts_[p], starts_[p + 1] - starts_[p]);
        if (countLines)
            lines[p] = LinesOf(units, starts_[p], starts_[p + 1], total);
    });
    offsets_.assign(static_cast<std::size_t>(pieces) + 1, 0);
    for (std::size_t p = 0; p < sizes.size(); ++p) {
        exact_ = exact_ && sizes[p].paired;
        offsets_[p + 1] = offsets_[p] + sizes[p].bytes;
    }
    std::int64_t lineStart = 0;
    for (const PieceLines& piece : lines) {
        if (piece.ends > 0) {
            longest_ = std::max({longest_, piece.first - lineStart, piece.longest});
            lineStart = piece.last;
            lines_ += piece.ends;
        }
    }
    if (countLines)
        longest_ = std::max(longest_, total - lineStart);
    if (exact_) {
        out_ = QByteArray(offsets_.back(), Qt::Uninitialized);
        // Fresh memory, written by several cores at once: in huge pages its first touch costs a
        // fraction of what it costs in 4 KB pages.
        engine::detail::AdviseHugePages(out_.data(), std::size_t(out_.size()));
        written_.assign(static_cast<std::size_t>(pieces), 0);
    }
}

Utf8InPieces::~Utf8InPieces() = default;

void Utf8InPieces::Start() {
    if (exact_ && !writing_)
        writing_ = std::make_unique<Writing>(*this);
}

QByteArray Utf8InPieces::Take() {
    if (!exact_)
        return text_.toUtf8();
    if (writing_) {
        writing_->Join();
    } else {
        const Writing::Piece piece{this, out_.data()};
        ForEachPiece(static_cast<int>(written_.size()), piece);
    }
    // Every piece of a text whose surrogates are paired converts to exactly its measured bytes; the
    // check keeps a surprise from handing out bytes that were never written.
    if (std::find(written_.begin(), written_.end(), 0) != written_.end())
        return text_.toUtf8();
    return std::move(out_);
}

} // namespace trindle::platform
