// The small process services of the program's life: the single-instance check, the executable's
// directory, the beep, opening an address in the default browser, the hand cursor, and the orderly
// end of the process. Each is an interface here, with its Qt implementation in qt_process_services.h
// and its scripted stand-in in fakes/fake_process_services.h.
#pragma once

#include <QByteArray>
#include <QCursor>
#include <QFile>
#include <QString>

#include <optional>

namespace trindle::platform {

// One running instance per user.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // Takes the lock when no other instance holds it and keeps it until the process ends; true
    // when another instance is running (the lock stays theirs).
    virtual bool AnotherInstanceRunning() = 0;
};

class ExecutableDirectory {
public:
    virtual ~ExecutableDirectory() = default;
    // The directory that holds the program's executable, as the platform gives it (no trailing
    // separator, except for the root); empty when it cannot be found. A name that is no valid text
    // in the system's file-name encoding comes with replacement characters in it.
    virtual QString Path() const = 0;
    // The same directory as the system's calls take it: its bytes, which reach it whatever its
    // name; empty when it cannot be found.
    virtual QByteArray NativePath() const { return QFile::encodeName(Path()); }
    // The platform's directory separator.
    virtual QChar Separator() const = 0;
};

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void Beep() = 0;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Opens `url` in the system's default browser; false when it could not be handed over.
    virtual bool Open(const QString& url) = 0;
};

class HandCursorSource {
public:
    virtual ~HandCursorSource() = default;
    // The system's hand cursor; nothing when it could not be made.
    virtual std::optional<QCursor> HandCursor() = 0;
};

// The orderly end of the process: the windows close, every event loop is left (the nested ones of
// message boxes, dialogs and menus included) and main() returns, so that Qt's teardown can hand the
// clipboard to the desktop's clipboard manager.
class ProcessEnd {
public:
    virtual ~ProcessEnd() = default;
    virtual void End() = 0;
    // End() has been called: every wait returns at once from here on.
    virtual bool Ending() const = 0;
};

} // namespace trindle::platform
