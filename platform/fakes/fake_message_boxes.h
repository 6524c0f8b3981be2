// Message boxes for tests: records every box, answers questions from a script, and throws on demand.
#pragma once

#include "platform/message_boxes.h"

#include <QString>

#include <deque>
#include <functional>
#include <initializer_list>
#include <set>
#include <vector>

namespace trindle::platform {

struct ShownMessage {
    MessageKind kind;
    QString text;
    bool operator==(const ShownMessage&) const = default;
};

class FakeMessageBoxes : public MessageBoxes {
public:
    void Warning(const QString& text) override;
    void Information(const QString& text) override;
    Answer Question(const QString& text) override;

    // The answers to the next questions, in order. A question beyond the script is answered Cancel
    // and counted in UnscriptedQuestions().
    void Script(std::initializer_list<Answer> answers);
    // The next box of this kind throws ServiceError instead of showing.
    void FailNext(MessageKind kind);
    // Called with every box as it is shown, so a test can look at the program's state at that moment.
    std::function<void(const ShownMessage&)> onShow;

    const std::vector<ShownMessage>& Shown() const { return shown_; }
    int UnscriptedQuestions() const { return unscripted_; }
    std::size_t AnswersLeft() const { return answers_.size(); }
    void Reset();

private:
    void Show(MessageKind kind, const QString& text);

    std::vector<ShownMessage> shown_;
    std::deque<Answer> answers_;
    std::multiset<MessageKind> failures_;
    int unscripted_ = 0;
};

} // namespace trindle::platform
