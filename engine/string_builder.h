// Builds a new string front to back by appending pieces, growing its buffer geometrically (the
// buffer is reallocated in place where the allocator can, so a large result is not copied again).
#pragma once

#include "engine/new_string.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace trindle::engine::detail {

class StringBuilder {
public:
    explicit StringBuilder(qsizetype expected)
        : out_(NewString(std::max<qsizetype>(expected, 16))), data_(reinterpret_cast<char16_t*>(out_.data())),
          capacity_(out_.size()) {}

    void Append(const char16_t* units, qsizetype count) {
        if (count <= 0)
            return;
        if (count > capacity_ - size_)
            Grow(std::max(size_ + count, capacity_ + capacity_ / 2));
        std::memcpy(data_ + size_, units, std::size_t(count) * sizeof(char16_t));
        size_ += count;
    }

    QString Take() {
        out_.resize(size_);
        // Give back a large unused tail; the allocator shrinks the block in place.
        if (out_.capacity() - size_ > 4096 && out_.capacity() - size_ > size_ / 8)
            out_.squeeze();
        return std::move(out_);
    }

private:
    void Grow(qsizetype capacity) {
        out_.resize(capacity);
        capacity_ = std::max(capacity, out_.capacity());
        out_.resize(capacity_);
        AdviseHugePages(out_, size_);
        data_ = reinterpret_cast<char16_t*>(out_.data());
    }

    QString out_;
    char16_t* data_ = nullptr;
    qsizetype size_ = 0;
    qsizetype capacity_ = 0;
};

} // namespace trindle::engine::detail
