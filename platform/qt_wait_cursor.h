// The wait cursor as Qt's application-wide override cursor.
#pragma once

#include "platform/wait_cursor.h"

namespace trindle::platform {

class QtWaitCursor : public WaitCursor {
public:
    void Set() override;
    void Restore() override;
    int Depth() const override { return depth_; }

private:
    // Only our own Set calls are undone: the override cursor stack may hold others' entries.
    int depth_ = 0;
};

} // namespace trindle::platform
