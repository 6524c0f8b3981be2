// A clipboard for tests: an in-memory text, a record of the calls, and failures on demand.
#pragma once

#include "platform/clipboard.h"

#include <QString>

#include <functional>
#include <set>
#include <vector>

namespace trindle::platform {

class FakeClipboard : public Clipboard {
public:
    enum class Op { Clear, SetText, Text };

    void Clear() override;
    void SetText(const QString& text) override;
    QString Text() override;

    // Every later call of `op` throws ServiceError (until told otherwise), changing nothing.
    void FailOn(Op op, bool fail = true);

    QString content;                    // the plain text the clipboard holds
    std::function<void()> whileReading; // runs inside every Text(), as if the owner took its time
    std::vector<Op> calls;              // every call, failed ones included, in order

private:
    void Enter(Op op);

    std::set<Op> failing_;
};

} // namespace trindle::platform
