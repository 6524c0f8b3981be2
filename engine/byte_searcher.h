// Finds a fixed run of bytes in a buffer, in time linear in the buffer whatever the two hold: a
// vector filter on the run's first and last byte with a check of each candidate, and the C
// library's memmem (two-way, linear) from the moment the checks that fail cost more than the scan.
// In well-formed UTF-8 the bytes of a character never begin inside another's, so a run of
// well-formed UTF-8 found this way is exactly the characters it spells.
#pragma once

#include <cstdint>
#include <string_view>

namespace trindle::engine::detail {

// A cache line of its own: searchers on several threads update their counts at every call.
class alignas(64) ByteSearcher {
public:
    // The find bytes must stay alive as long as the searcher.
    explicit ByteSearcher(std::string_view find);

    // Position of the first occurrence that begins at `from` or later and ends within s[0, n), or -1.
    // A searcher keeps its state across calls on the same buffer (a replace's scan).
    std::int64_t Find(const char* s, std::int64_t n, std::int64_t from);

    std::int64_t Length() const { return static_cast<std::int64_t>(find_.size()); }

private:
    std::int64_t NextCandidate(const unsigned char* s, std::int64_t from, std::int64_t last) const;
    bool Matches(const char* at);

    std::string_view find_;
    std::int64_t wasted_ = 0;  // bytes compared in candidates that were no occurrence
    std::int64_t scanned_ = 0; // bytes the filter has passed
    bool useMemmem_ = false;
    bool vector_ = false; // the AVX2 filter, where the processor has it and the kernels in use are AVX2
};

} // namespace trindle::engine::detail
