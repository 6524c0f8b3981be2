// The wait cursor for tests: counts what is shown and records every change, so a test can see it set
// and restored, and look at it while a box is shown.
#pragma once

#include "platform/wait_cursor.h"

#include <vector>

namespace trindle::platform {

class FakeWaitCursor : public WaitCursor {
public:
    void Set() override {
        ++depth_;
        ++sets;
        depths.push_back(depth_);
    }
    void Restore() override {
        --depth_; // below 0 is a fault the tests look for
        depths.push_back(depth_);
    }
    int Depth() const override { return depth_; }

    int sets = 0;
    // The depth after every change, in order.
    std::vector<int> depths;
    void Reset() {
        depth_ = 0;
        sets = 0;
        depths.clear();
    }

private:
    int depth_ = 0;
};

} // namespace trindle::platform
