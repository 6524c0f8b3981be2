/*
 * Each override hands its inner call to one template as a lambda, so the checks of the shared
 * ProcessEnd before and after it are written once.
 */
#include "platform/closing_guards.h"

namespace trindle::platform {

namespace {

template <typename Wait> auto Guarded(const ProcessEnd& end, Wait&& wait) {
    StopIfClosing(end);
    // A void result cannot be held in a variable across the second check, so the wait's return
    // type picks the branch.
    if constexpr (std::is_void_v<decltype(wait())>) {
        wait();
        StopIfClosing(end);
    } else {
        auto answer = wait();
        // If the process began ending during the wait, this throws and the answer is dropped.
        StopIfClosing(end);
        return answer;
    }
}

} // namespace

void GuardedMessageBoxes::Warning(const QString& text) {
    Guarded(end_, [&] { inner_.Warning(text); });
}

void GuardedMessageBoxes::Information(const QString& text) {
    Guarded(end_, [&] { inner_.Information(text); });
}

Answer GuardedMessageBoxes::Question(const QString& text) {
    return Guarded(end_, [&] { return inner_.Question(text); });
}

std::optional<QString> GuardedFileDialogs::ChooseFileToOpen() {
    return Guarded(end_, [&] { return inner_.ChooseFileToOpen(); });
}

std::optional<QString> GuardedFileDialogs::ChooseFileToSave() {
    return Guarded(end_, [&] { return inner_.ChooseFileToSave(); });
}

void GuardedClipboard::Clear() {
    Guarded(end_, [&] { inner_.Clear(); });
}

// ProgramClosing from here does not prove the clipboard untouched: the second check throws after
// the inner call has returned.
void GuardedClipboard::SetText(const QString& text) {
    Guarded(end_, [&] { inner_.SetText(text); });
}

QString GuardedClipboard::Text() {
    return Guarded(end_, [&] { return inner_.Text(); });
}

} // namespace trindle::platform
