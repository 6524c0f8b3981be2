/*
 * Keeps the text in memory; each operation first goes through Enter, which logs it and may throw
 * before the text is touched.
 */
#include "platform/fakes/fake_clipboard.h"

#include "platform/service_error.h"

namespace trindle::platform {

void FakeClipboard::Enter(Op op) {
    calls.push_back(op);
    if (failing_.count(op))
        throw ServiceError("fake clipboard failure");
}

void FakeClipboard::Clear() {
    Enter(Op::Clear);
    content.clear();
}

void FakeClipboard::SetText(const QString& text) {
    Enter(Op::SetText);
    content = text;
}

QString FakeClipboard::Text() {
    Enter(Op::Text);
    if (whileReading)
        whileReading();
    // Read after the callback, so text that whileReading puts into content is returned.
    return content;
}

void FakeClipboard::FailOn(Op op, bool fail) {
    if (fail)
        failing_.insert(op);
    else
        failing_.erase(op);
}

} // namespace trindle::platform
