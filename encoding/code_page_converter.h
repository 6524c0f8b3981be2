// Conversion between Trindle's UTF-16 text and the bytes of a text file in the system code page.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <limits>
#include <stdexcept>

namespace trindle::platform {

// Thrown when a conversion cannot be done: an unknown code page, a text longer than allowed.
class CodePageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CodePageConverter {
public:
    // The longest text Trindle keeps: its lengths and positions are 32-bit counts.
    static constexpr qsizetype MaxTextUnits = std::numeric_limits<qint32>::max();

    // Receives the encoded bytes piece by piece; a piece is valid only during the call.
    using ByteSink = std::function<void(QByteArrayView bytes)>;

    virtual ~CodePageConverter() = default;

    // The code page's name as the converter knows it.
    virtual QByteArray Name() const = 0;

    // The whole buffer decoded in one conversion. Bytes that are not valid in the code page, and a
    // sequence cut short by the end of the buffer, become U+FFFD; a byte order mark is an ordinary
    // character. Throws CodePageError when the text would exceed `maxUnits` UTF-16 units.
    virtual QString ToText(QByteArrayView bytes, qsizetype maxUnits = MaxTextUnits) const = 0;

    // The whole text encoded, handed to `sink` in pieces of bounded size, so a large text never
    // needs a second full-size copy. Characters the code page cannot hold become "?".
    virtual void FromText(QStringView text, const ByteSink& sink) const = 0;

    // FromText collected into one buffer.
    QByteArray FromText(QStringView text) const {
        QByteArray bytes;
        FromText(text, [&bytes](QByteArrayView piece) { bytes.append(piece); });
        return bytes;
    }
};

} // namespace trindle::platform
