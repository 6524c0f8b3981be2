#include "platform/qt_process_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <climits>
#include <unistd.h>

namespace trindle::platform {

QtInstanceLock::QtInstanceLock(QString path) : path_(std::move(path)) {
    if (path_.isEmpty()) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        path_ = QDir(runtime.isEmpty() ? QDir::tempPath() : runtime).filePath(QStringLiteral("trindle.lock"));
    }
}

bool QtInstanceLock::AnotherInstanceRunning() {
    if (lock_ && lock_->isLocked())
        return false;
    lock_ = std::make_unique<QLockFile>(path_);
    // No stale time: a lock is stale only when its process is gone. With a stale time, a run
    // that has been open longer than that would lose its lock to the next start.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return false;
    if (lock_->error() != QLockFile::LockFailedError)
        return false; // no runtime directory to lock in: let the program run rather than refuse it
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock_->getLockInfo(&pid, &host, &app))
        return true; // a live holder: Qt judged a lock of a gone process stale and took it over
    // An empty or unreadable lock file is never judged stale by Qt. It is either left by a crash
    // or a holder that has just created it and not yet written its details: look again a moment
    // later, and take it over only when it is still unreadable. Qt's removal refuses a file whose
    // holder still has it open and locked.
    QThread::msleep(100);
    if (lock_->getLockInfo(&pid, &host, &app))
        return !lock_->tryLock(0);
    lock_->removeStaleLockFile();
    return !lock_->tryLock(0);
}

QString QtExecutableDirectory::Path() const { return QFile::decodeName(NativePath()); }

QByteArray QtExecutableDirectory::NativePath() const {
    char exe[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe);
    if (length <= 0 || length == ssize_t(sizeof exe))
        return QFile::encodeName(QCoreApplication::applicationDirPath());
    const QByteArrayView path(exe, length);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArray("/") : path.first(slash).toByteArray();
}

QChar QtExecutableDirectory::Separator() const { return QDir::separator(); }

void QtBeeper::Beep() { QApplication::beep(); }

bool QtUrlOpener::Open(const QString& url) {
    const QUrl address(url);
    if (!address.isValid() || address.isEmpty())
        return false;
    // The opener runs detached, so Qt only knows whether it could be started. A local page that is
    // not there is a failure we can see ourselves, instead of a browser error page or nothing.
    if (address.isLocalFile() && !QFileInfo(address.toLocalFile()).isFile())
        return false;
    return QDesktopServices::openUrl(address);
}

std::optional<QCursor> QtHandCursorSource::HandCursor() { return QCursor(Qt::PointingHandCursor); }

void QtProcessEnd::End() {
    if (ending_)
        return;
    ending_ = true;
    // Close what is still open (a waiting message box, file dialog or menu among them), then leave
    // every event loop: the nested ones return to their callers, which stop, and the main one
    // returns to main().
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible())
            window->close();
    }
    QCoreApplication::exit(0);
}

} // namespace trindle::platform
