// The orderly end of the process on Qt.
#pragma once

#include "platform/process_end.h"

namespace trindle::platform {

class QtProcessEnd : public ProcessEnd {
public:
    void End() override;
    bool Ending() const override { return ending_; }

private:
    bool ending_ = false;
};

} // namespace trindle::platform
