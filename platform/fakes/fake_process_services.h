// Scripted stand-ins for the process services and the outside close requests.
#pragma once

#include "platform/beeper.h"
#include "platform/executable_directory.h"
#include "platform/hand_cursor_source.h"
#include "platform/instance_lock.h"
#include "platform/process_end.h"
#include "platform/session_end.h"
#include "platform/termination_signal.h"
#include "platform/url_opener.h"

#include <QStringList>

#include <functional>

namespace trindle::platform {

// The fakes for the process services count or record the calls made to them and answer from public
// fields that a test may change between calls. Hooks such as onBeep run inside the call, after it
// has been counted. The termination and session fakes work the other way round: the test calls
// them, and they emit the signal that the program listens to.
class FakeInstanceLock : public InstanceLock {
public:
    bool otherRunning = false;
    int checks = 0;
    bool AnotherInstanceRunning() override {
        ++checks;
        return otherRunning;
    }
};

class FakeExecutableDirectory : public ExecutableDirectory {
public:
    QString path = QStringLiteral("/opt/trindle");
    QByteArray nativePath; // empty: the bytes of `path`
    QChar separator = u'/';
    int asked = 0;
    QString Path() const override {
        // Path() is const in the interface, so the count goes through a cast, which is defined
        // only while the fake itself is not a const object.
        ++const_cast<FakeExecutableDirectory*>(this)->asked;
        return path;
    }
    QByteArray NativePath() const override {
        // The base version encodes what the virtual Path() returns, so this branch raises `asked`
        // too: one Path() and one NativePath() make 2, or 1 when nativePath is set.
        return nativePath.isEmpty() ? ExecutableDirectory::NativePath() : nativePath;
    }
    QChar Separator() const override { return separator; }
};

class FakeBeeper : public Beeper {
public:
    int beeps = 0;
    std::function<void()> onBeep;
    void Beep() override {
        ++beeps;
        if (onBeep)
            onBeep();
    }
};

class FakeUrlOpener : public UrlOpener {
public:
    bool succeed = true;
    QStringList opened;
    bool Open(const QString& url) override {
        // Recorded before the answer, so a refused address is listed as well.
        opened << url;
        return succeed;
    }
};

class FakeHandCursorSource : public HandCursorSource {
public:
    bool fail = false;
    int made = 0;
    std::optional<QCursor> HandCursor() override {
        ++made;
        if (fail)
            return std::nullopt;
        return QCursor(Qt::PointingHandCursor);
    }
};

// Records the end instead of leaving any event loop; from then on Ending() is true, so the guarded
// waits stop their callers as in the program.
class FakeProcessEnd : public ProcessEnd {
public:
    int ends = 0;
    std::function<void()> onEnd;
    void End() override {
        // Counted before the hook, so Ending() is already true inside onEnd.
        ++ends;
        if (onEnd)
            onEnd();
    }
    bool Ending() const override { return ends > 0; }
};

class FakeTerminationSignal : public TerminationSignal {
    Q_OBJECT
public:
    // Directly connected slots have run by the time this returns; queued ones wait for the event
    // loop.
    void Raise() { emit received(); }
};

class FakeSessionEnd : public SessionEnd {
    Q_OBJECT
public:
    void EndSession() { emit ending(); }
};

} // namespace trindle::platform
