// A large UTF-16 text converted to UTF-8, the panes' own form, in pieces on several cores at once:
// most of the time is the first touch of the fresh result's pages, which the cores share.
#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

namespace trindle::platform {

// From this many units on, a text is converted in pieces.
inline constexpr qsizetype kUtf8InPiecesFrom = qsizetype{4} << 20;

// A large text's UTF-8 made in two steps, so that the caller's thread can go on with other work
// while the other cores write it. The constructor measures the text (its UTF-8 size, and on request
// its lines, from the UTF-16 units themselves) and takes the result's memory, which is where running
// out of memory shows (std::bad_alloc); Start() sets the writing going, and Take() waits for it (or,
// without Start(), does it) and hands the bytes over. A text holding a lone surrogate is not
// Exact(): QStringView::toUtf8 writes '?' for it, and Take() gives its bytes from there.
class Utf8InPieces {
public:
    Utf8InPieces(QStringView text, bool countLines);
    ~Utf8InPieces();
    Utf8InPieces(const Utf8InPieces&) = delete;
    Utf8InPieces& operator=(const Utf8InPieces&) = delete;

    bool Exact() const { return exact_; }
    std::int64_t Bytes() const { return offsets_.back(); }
    // As Scintilla counts them: CR LF, a lone CR and a lone LF each end a line, and a text without
    // line ends is one line. The longest is in UTF-16 units, its line end included. Counted only
    // when asked for.
    std::int64_t Lines() const { return lines_; }
    std::int64_t LongestLineUnits() const { return longest_; }

    void Start();
    QByteArray Take();

private:
    class Writing;

    QStringView text_;
    std::vector<std::int64_t> starts_;
    std::vector<std::int64_t> offsets_;
    bool exact_ = true;
    std::int64_t lines_ = 1;
    std::int64_t longest_ = 0;
    QByteArray out_;
    std::vector<char> written_;
    std::unique_ptr<Writing> writing_; // last: destroyed first, so the writers stop before out_ goes
};

} // namespace trindle::platform
