// Removal and counting: each target removed in one left-to-right pass over the text. Targets of
// one and two units, which are all the recipes use, go through the vector kernels; a run of
// one-unit targets is removed in one pass, since removing one unit never creates another.
#include "engine/new_string.h"
#include "engine/replace_all.h"
#include "engine/text_engine.h"
#include "engine/unit_kernels.h"
#include "engine/unit_searcher.h"

#include <cstring>
#include <limits>

namespace trindle::engine {
namespace {

using detail::Kernels;

char16_t* unitsOf(QString& s) { return reinterpret_cast<char16_t*>(s.data()); }

// The result of the removals so far: the input itself until the first pass that changes it.
class Removal {
public:
    explicit Removal(QStringView input) : input_(input) {}

    void dropUnits(char16_t a, char16_t b) {
        run([&](const char16_t* s, qsizetype n) { return Kernels().findUnit(s, n, a, b); },
            [&](const char16_t* s, qsizetype n, char16_t* d) { return Kernels().dropUnits(s, n, a, b, d); });
    }

    void dropPairs(char16_t a, char16_t b) {
        run([&](const char16_t* s, qsizetype n) { return Kernels().findPair(s, n, a, b); },
            [&](const char16_t* s, qsizetype n, char16_t* d) { return Kernels().dropPairs(s, n, a, b, d); });
    }

    void dropString(QStringView target) {
        detail::UnitSearcher searcher(target, CompareMode::Exact);
        out_ = detail::ReplaceAll(current(), searcher, {});
        owned_ = true;
    }

    QString take() {
        if (!owned_)
            return detail::CopyOf(input_);
        if (out_.capacity() - out_.size() > 4096 && out_.capacity() - out_.size() > out_.size() / 8)
            out_.squeeze();
        return std::move(out_);
    }

private:
    QStringView current() const { return owned_ ? QStringView(out_) : input_; }

    // Finds the first target, copies what comes before it unchanged, and compacts the rest; in
    // place once the result is a string of our own.
    template <class Find, class Compact> void run(Find find, Compact compact) {
        const QStringView cur = current();
        const auto* s = reinterpret_cast<const char16_t*>(cur.utf16());
        const qsizetype n = cur.size();
        const qsizetype first = find(s, n);
        if (first == n)
            return;
        if (!owned_) {
            out_ = detail::NewString(n);
            owned_ = true;
            std::memcpy(unitsOf(out_), s, std::size_t(first) * sizeof(char16_t));
            const qsizetype written = compact(s + first, n - first, unitsOf(out_) + first);
            out_.resize(first + written);
        } else {
            char16_t* d = unitsOf(out_);
            const qsizetype written = compact(d + first, n - first, d + first);
            out_.resize(first + written);
        }
    }

    QStringView input_;
    QString out_;
    bool owned_ = false;
};

} // namespace

QString RemoveChars(QStringView text, std::span<const QStringView> targets) {
    Removal removal(text);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const QStringView target = targets[i];
        if (target.size() == 1) {
            const char16_t a = target[0].unicode();
            char16_t b = a;
            if (i + 1 < targets.size() && targets[i + 1].size() == 1)
                b = targets[++i][0].unicode();
            removal.dropUnits(a, b);
        } else if (target.size() == 2 && target[0] != target[1]) {
            removal.dropPairs(target[0].unicode(), target[1].unicode());
        } else if (!target.isEmpty()) {
            removal.dropString(target);
        }
    }
    return removal.take();
}

qint32 CountChars(QStringView text) {
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype count = text.size() - 2 * Kernels().countPairs(s, text.size(), u'\r', u'\n');
    return qint32(std::min<qsizetype>(count, std::numeric_limits<qint32>::max()));
}

} // namespace trindle::engine
