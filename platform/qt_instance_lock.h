// The single-instance check on Qt and Linux.
#pragma once

#include "platform/instance_lock.h"

#include <QByteArray>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace trindle::platform {

// One instance for each user and display: a Unix socket bound to a name in the abstract namespace
// (instance_name.h). The name is taken for as long as the socket is open, so the kernel gives it
// back when the process ends, however it ends; a holder that is stopped still holds it. It needs no
// file and no free space, and it holds whatever the environment says about the runtime directory.
// Abstract names belong to a network namespace: a run in a namespace of its own (unshare -n, a
// sandbox without network) does not see the others. They carry no permissions either, so a name
// already taken counts only when its holder answers as this user: a name that another user took
// first (or that no one listens on) leaves the check off rather than keeping the program from
// starting on that display. A holder that is there but cannot answer (stopped, with its queue of
// checks full) counts as taken. A name bound and not yet listened on is asked again a few times
// before it counts as free: between another start's bind and its listen, that start is the holder.
class QtInstanceLock : public InstanceLock {
public:
    // `name`: the abstract name to hold; empty for the one of this process's user and display.
    // `pause`: waits before a name that is bound but not listened on is asked again; by default a
    // few milliseconds.
    explicit QtInstanceLock(QByteArray name = {}, std::function<void()> pause = {});
    ~QtInstanceLock() override;
    QtInstanceLock(const QtInstanceLock&) = delete;
    QtInstanceLock& operator=(const QtInstanceLock&) = delete;

    bool AnotherInstanceRunning() override;

    const QByteArray& Name() const { return name_; }

private:
    // Takes the connections of starts that came to check, so that they never fill the queue.
    void AnswerChecks();

    QByteArray name_;
    std::function<void()> pause_;
    int socket_ = -1;
    std::unique_ptr<QSocketNotifier> checks_;
};

} // namespace trindle::platform
