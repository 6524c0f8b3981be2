#include "engine/grapheme_breaks.h"

#include <unicode/ubrk.h>

#include <new>

namespace trindle::engine::detail {

GraphemeBreaks::GraphemeBreaks() {
    UErrorCode status = U_ZERO_ERROR;
    // The root locale: character boundaries are not tailored by language.
    iterator_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status) || iterator_ == nullptr) {
        ubrk_close(iterator_);
        throw std::bad_alloc();
    }
}

GraphemeBreaks::~GraphemeBreaks() { ubrk_close(iterator_); }

void GraphemeBreaks::Reset(const char16_t* s, qsizetype n) {
    Q_ASSERT(n >= 0 && n <= kLongest);
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(iterator_, s, int32_t(n), &status);
    // ICU refuses a text only when it cannot take it on; that counts as running out of memory,
    // like an iterator that cannot be opened.
    if (U_FAILURE(status))
        throw std::bad_alloc();
}

qsizetype GraphemeBreaks::Next() {
    const int32_t at = ubrk_next(iterator_);
    return at == UBRK_DONE ? -1 : qsizetype(at);
}

bool GraphemeBreaks::IsBoundary(qsizetype p) { return ubrk_isBoundary(iterator_, int32_t(p)) != 0; }

} // namespace trindle::engine::detail
