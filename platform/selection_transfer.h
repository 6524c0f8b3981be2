// One read of an X selection as UTF-8 text, apart from the X connection that carries it: the
// owner's answer, and for a large text the pieces that follow it (the INCR protocol), assembled and
// decoded once the last piece is in, so that a character split between two pieces arrives whole.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace trindle::platform {

class SelectionTransfer {
public:
    enum class State {
        AwaitingAnswer, // the conversion was asked for; the owner has not answered
        AwaitingPiece,  // a large text: the next piece has not arrived
        Done,           // Text() holds the whole text
        Refused,        // the owner cannot give the text as UTF-8
    };

    // The atoms of the display: the UTF8_STRING target and the INCR type of a large text.
    SelectionTransfer(std::uint32_t utf8Type, std::uint32_t incrementalType)
        : utf8Type_(utf8Type), incrementalType_(incrementalType) {}

    State Current() const { return state_; }

    // The owner's answer (SelectionNotify) named no property: it refuses the conversion.
    void Refuse();
    // The property's type and bytes, read (and deleted) after the owner's answer or after a new
    // piece arrived. In a large text an empty piece is the last.
    void Received(std::uint32_t type, QByteArrayView bytes);

    // The whole text, every character kept; empty until Done.
    QString Text() const { return text_; }

private:
    void Finish(QByteArrayView bytes);

    std::uint32_t utf8Type_;
    std::uint32_t incrementalType_;
    State state_ = State::AwaitingAnswer;
    QByteArray pieces_;
    QString text_;
};

} // namespace trindle::platform
