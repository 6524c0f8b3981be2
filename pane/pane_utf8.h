// A pane's text as the UTF-8 bytes the pane itself keeps, read where they lie: for work that can be
// done on the bytes (a removal of whole characters) without reading the text out as UTF-16 and
// converting the result back. The bytes include the pane's display breaks, which are not text.
// Valid only until the pane next changes.
#pragma once

#include "encoding/valid_utf8.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace trindle::platform {

class PaneUtf8 {
public:
    // `bytes` are well-formed UTF-8 (the breaks included: each is a line feed between two
    // characters), spelling `units` UTF-16 units of text once the breaks are left out.
    PaneUtf8(const char* bytes, std::int64_t size, std::span<const std::int64_t> breaks, std::int64_t units)
        : bytes_(bytes), size_(size), breaks_(breaks), units_(units) {}

    const char* Bytes() const { return bytes_; }
    std::int64_t Size() const { return size_; }
    // The display breaks' positions in the bytes, ascending.
    std::span<const std::int64_t> Breaks() const { return breaks_; }
    // The text's UTF-16 units, breaks left out.
    std::int64_t Units() const { return units_; }

    // The text's bytes with the breaks left out, for work that needs the text whole (reverse,
    // replace): the pane's own bytes where it has no breaks, else a copy in a block of its own (a
    // large one is a mapping in huge pages, huge_page_blocks.h), which goes with the Whole.
    struct Whole {
        std::unique_ptr<char[]> copy;
        std::string_view bytes;
    };
    Whole Joined() const;

    // `bytes`, which must be made of these bytes' characters, whole, with the breaks and characters
    // of `removedUnits` UTF-16 units taken out (or none, in another order), as the well-formed UTF-8
    // they then are.
    ValidUtf8 Less(QByteArray bytes, std::int64_t removedUnits) const {
        return ValidUtf8(std::move(bytes), units_ - removedUnits);
    }

    // `bytes`, which must be these bytes' characters, whole, with the breaks taken out and
    // occurrences of one well-formed text replaced by another that adds `addedUnits` UTF-16 units in
    // all (fewer when negative), as the well-formed UTF-8 they then are.
    ValidUtf8 Replaced(QByteArray bytes, std::int64_t addedUnits) const {
        return ValidUtf8(std::move(bytes), units_ + addedUnits);
    }

private:
    const char* bytes_;
    std::int64_t size_;
    std::span<const std::int64_t> breaks_;
    std::int64_t units_;
};

} // namespace trindle::platform
