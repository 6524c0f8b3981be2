// The system's beep. Its Qt implementation is in qt_beeper.h.
#pragma once

namespace trindle::platform {

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void Beep() = 0;
};

} // namespace trindle::platform
