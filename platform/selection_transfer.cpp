#include "platform/selection_transfer.h"

#include "encoding/utf8_decode.h"

#include <QtEndian>

#include <algorithm>

namespace trindle::platform {

namespace {

// What an INCR announcement may make us reserve in advance: its size is only the owner's word.
constexpr qsizetype kMostReserved = qsizetype(256) << 20;

} // namespace

void SelectionTransfer::Refuse() {
    if (state_ == State::AwaitingAnswer)
        state_ = State::Refused;
}

void SelectionTransfer::Received(std::uint32_t type, QByteArrayView bytes) {
    switch (state_) {
    case State::AwaitingAnswer:
        if (type == incrementalType_) {
            // The announcement's value is a lower bound of the text's size in bytes.
            if (bytes.size() >= 4) {
                const auto announced = qsizetype(qFromUnaligned<std::uint32_t>(bytes.data()));
                pieces_.reserve(std::min(announced, kMostReserved));
            }
            state_ = State::AwaitingPiece;
        } else if (type == utf8Type_) {
            Finish(bytes);
        } else {
            // Some other type (or no property at all): not UTF-8 bytes we could decode exactly.
            state_ = State::Refused;
        }
        break;
    case State::AwaitingPiece:
        if (bytes.isEmpty()) {
            Finish(pieces_);
            pieces_ = QByteArray();
        } else {
            pieces_.append(bytes);
        }
        break;
    case State::Done:
    case State::Refused:
        break;
    }
}

void SelectionTransfer::Finish(QByteArrayView bytes) {
    text_ = DecodeUtf8(bytes);
    state_ = State::Done;
}

} // namespace trindle::platform
