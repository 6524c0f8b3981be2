#include "app/counter_line_reader.h"

#include <QLocale>
#include <QString>

#include <cfenv>
#include <cmath>

namespace trindle::app {

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The bytes that a number at the start of the line may be made of, and those skipped in it.
bool MayBeInNumber(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}
bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The size of the pieces the data file is read in.
constexpr qint64 kReadPiece = 64 * 1024;

// Appends the run of ASCII digits at `at` to `out`; returns how many there were.
qsizetype TakeDigits(const QString& text, qsizetype& at, QString& out) {
    const qsizetype start = at;
    while (at < text.size() && IsDigit(text[at]))
        out += text[at++];
    return at - start;
}

} // namespace

std::optional<quint8> ParseCounterLine(QStringView line) {
    QString text;
    text.reserve(line.size());
    for (QChar c : line) {
        if (c != u' ' && c != u'\t' && c != u'\n')
            text += c;
    }

    QString number;
    qsizetype at = 0;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        number += text[at++];
    qsizetype digits = TakeDigits(text, at, number);
    if (at < text.size() && text[at] == u'.') {
        QString fraction;
        qsizetype after = at + 1;
        const qsizetype fractionDigits = TakeDigits(text, after, fraction);
        if (fractionDigits > 0) {
            number += u'.' + fraction;
            digits += fractionDigits;
            at = after;
        } else if (digits > 0) {
            at = after; // "5." is 5
        }
    }
    if (digits == 0)
        return 0; // no number at the start of the line
    if (at < text.size() && (text[at] == u'E' || text[at] == u'e')) {
        QString exponent = QStringLiteral("e");
        qsizetype after = at + 1;
        if (after < text.size() && (text[after] == u'+' || text[after] == u'-'))
            exponent += text[after++];
        if (TakeDigits(text, after, exponent) > 0)
            number += exponent;
    }

    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    // A number too large for a double reads as out of range, like any other value past 255.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST); // halves go to the even neighbour
    const double rounded = std::nearbyint(value);
    std::fesetround(previous);
    if (rounded < 0 || rounded > 255)
        return std::nullopt;
    return quint8(rounded);
}

bool CounterLineReader::Take(QByteArrayView piece) {
    if (ended_)
        return false;
    // The line ends at the first CR; only this piece is searched for it.
    qsizetype end = piece.indexOf('\r');
    if (end >= 0) {
        ended_ = true;
        taken_ += end + 1;
    } else {
        end = piece.size();
        taken_ += end;
    }
    for (qsizetype i = 0; i < end && !numberOver_; ++i) {
        const char c = piece[i];
        if (IsSkipped(c))
            continue;
        if (MayBeInNumber(c))
            kept_ += c;
        else
            numberOver_ = true; // the number, if any, ends before this byte
    }
    return !ended_;
}

bool CounterLineReader::ReadFrom(QIODevice& device) {
    QByteArray piece(kReadPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 got = device.read(piece.data(), piece.size());
        if (got < 0)
            return false;
        if (got == 0 || !Take(QByteArrayView(piece.constData(), got)))
            return true;
    }
}

std::optional<quint8> CounterLineReader::Counter() const {
    return ParseCounterLine(QString::fromLatin1(kept_));
}

} // namespace trindle::app
