// Holds AppState's Busy at 1 for a handler's run and puts it back to 0 on every way out: a normal
// end, a declined question, a refusal message, an error trap, or a failure nothing traps.
#pragma once

namespace trindle::ui {

class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

} // namespace trindle::ui
