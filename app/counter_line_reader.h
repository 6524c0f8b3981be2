// The data file's first line: the counter it holds, parsed as a pure function, and the reader that
// takes the line from the file piece by piece.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QStringView>

#include <optional>

namespace trindle::app {

// The counter that a first line holds: the number at its start (blanks, tabs and line feeds skipped
// anywhere; an optional sign, digits, an optional "." and digits, an optional exponent), rounded to
// the nearest integer with halves to the even one. A line that does not begin with a number gives 0.
// Nothing when the result lies outside 0 to 255.
std::optional<quint8> ParseCounterLine(QStringView line);

// Reads the data file's first line piece by piece, looking at each byte once, so that a line of any
// length costs the time of reading it. The line ends at the first CR (a CR LF or a lone CR ends it;
// a lone LF does not), or with the file. Of the line it keeps only the bytes that can make up its
// number: blanks, tabs and line feeds are left out, and nothing is kept from the first byte on that
// no number holds (a line of a million NULs keeps nothing).
class CounterLineReader {
public:
    // Reads `device` until the first line has ended or nothing more comes; false on a read error.
    bool ReadFrom(QIODevice& device);
    // Takes the next piece of the file; false once the line has ended, so that no more is needed.
    bool Take(QByteArrayView piece);

    // Whether any byte was taken: a file of no bytes holds no line.
    bool AnyByte() const { return taken_ > 0; }
    // The counter the line holds, as ParseCounterLine gives it for the whole line.
    std::optional<quint8> Counter() const;

    // How many bytes were taken and looked at.
    qint64 Taken() const { return taken_; }
    const QByteArray& Kept() const { return kept_; }

private:
    QByteArray kept_;
    qint64 taken_ = 0;
    bool ended_ = false;
    bool numberOver_ = false; // a byte no number holds was seen: nothing more is kept
};

} // namespace trindle::app
