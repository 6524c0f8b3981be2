// The process services on Qt and Linux.
#pragma once

#include "platform/process_services.h"

#include <QLockFile>

#include <memory>

namespace trindle::platform {

// A QLockFile in the user's runtime directory. A lock left by a run that was killed or crashed is
// taken over: one whose process is gone, and an empty or unreadable one that nobody holds.
class QtInstanceLock : public InstanceLock {
public:
    // `path`: the lock file; empty for trindle.lock in the runtime directory.
    explicit QtInstanceLock(QString path = {});
    bool AnotherInstanceRunning() override;

    QString FilePath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

// From the kernel's own name of the executable, in bytes: Qt's answer is empty for a folder whose
// name is not UTF-8 (a Shift_JIS name unpacked in a UTF-8 locale).
class QtExecutableDirectory : public ExecutableDirectory {
public:
    QString Path() const override;
    QByteArray NativePath() const override;
    QChar Separator() const override;
};

class QtBeeper : public Beeper {
public:
    void Beep() override;
};

// Through QDesktopServices (xdg-open on Linux). A local file URL whose file is missing fails.
class QtUrlOpener : public UrlOpener {
public:
    bool Open(const QString& url) override;
};

class QtHandCursorSource : public HandCursorSource {
public:
    std::optional<QCursor> HandCursor() override;
};

class QtProcessEnd : public ProcessEnd {
public:
    void End() override;
    bool Ending() const override { return ending_; }

private:
    bool ending_ = false;
};

} // namespace trindle::platform
