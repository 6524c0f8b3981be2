// The single-instance check: one running Trindle per user. Its Qt implementation is in
// qt_instance_lock.h.
#pragma once

namespace trindle::platform {

// One running instance per user.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // Takes the lock when no other instance holds it and keeps it until the process ends; true
    // when another instance is running (the lock stays theirs).
    virtual bool AnotherInstanceRunning() = 0;
};

} // namespace trindle::platform
