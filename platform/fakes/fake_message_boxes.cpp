/*
 * Boxes of all three kinds go through Show, which throws or records; a question takes its answer
 * from the queue only afterwards, so a failed one uses up no answer.
 */
#include "platform/fakes/fake_message_boxes.h"

#include "platform/service_error.h"

namespace trindle::platform {

void FakeMessageBoxes::Show(MessageKind kind, const QString& text) {
    if (auto it = failures_.find(kind); it != failures_.end()) {
        // Erases one entry, not the whole kind: two FailNext calls make the next two boxes of that
        // kind throw.
        failures_.erase(it);
        throw ServiceError("fake message box failure");
    }
    shown_.push_back({kind, text});
    if (onShow)
        onShow(shown_.back());
}

void FakeMessageBoxes::Warning(const QString& text) { Show(MessageKind::Warning, text); }

void FakeMessageBoxes::Information(const QString& text) { Show(MessageKind::Information, text); }

Answer FakeMessageBoxes::Question(const QString& text) {
    Show(MessageKind::Question, text);
    if (answers_.empty()) {
        ++unscripted_;
        return Answer::Cancel;
    }
    const Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void FakeMessageBoxes::Script(std::initializer_list<Answer> answers) {
    // Appends, so answers left from an earlier call are given first.
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

void FakeMessageBoxes::FailNext(MessageKind kind) { failures_.insert(kind); }

// The onShow callback stays set.
void FakeMessageBoxes::Reset() {
    shown_.clear();
    answers_.clear();
    failures_.clear();
    unscripted_ = 0;
}

} // namespace trindle::platform
