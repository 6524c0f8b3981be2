// The system's beep through Qt.
#pragma once

#include "platform/beeper.h"

namespace trindle::platform {

class QtBeeper : public Beeper {
public:
    void Beep() override;
};

} // namespace trindle::platform
