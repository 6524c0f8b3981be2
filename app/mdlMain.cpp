#include "app/mdlMain.h"

#include "files/file_error.h"
#include "files/safe_file_writer.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trindle::app {

mdlMain::mdlMain(AppState& state, platform::MessageBoxes& messages,
                 const platform::ExecutableDirectory& directory, ui::MainWindowLife& closer)
    : state_(state), messages_(messages), directory_(directory), closer_(closer) {}

void mdlMain::CheckAppDir() {
    QString dir = directory_.Path();
    QByteArray native = directory_.NativePath();
    // No directory at all is refused as a path that cannot serve: the data file would otherwise be
    // looked for in the root.
    if (dir.isEmpty() || native.isEmpty()) {
        messages_.Warning(kAppDirTooLongMessage.toString());
        closer_.AskToClose(ui::CloseCause::Program);
        return;
    }
    const QChar separator = directory_.Separator();
    if (!dir.endsWith(separator))
        dir += separator; // the root keeps its single separator
    if (!native.endsWith(separator.toLatin1()))
        native += separator.toLatin1();
    state_.AppDir = dir;
    if (dir.size() > kMaxAppDirLength) {
        messages_.Warning(kAppDirTooLongMessage.toString());
        closer_.AskToClose(ui::CloseCause::Program);
        return;
    }
    // The data file is reached by the directory's bytes, which name it even where AppDir, as text,
    // cannot.
    native += QFile::encodeName(kDataFileName.toString());
    dataFile_ = native.toStdString();
    appDirAccepted_ = true;
}

void mdlMain::LoadCounterFile() {
    // A directory of that name, or anything else that is not an ordinary file, counts as no file.
    struct stat info {};
    if (dataFile_.empty() || ::stat(dataFile_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        messages_.Warning(kDataFileMissingMessage.toString());
        closer_.AskToClose(ui::CloseCause::Program);
        return;
    }
    std::optional<quint8> counter;
    {
        QFile file;
        const int fd = ::open(dataFile_.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            ::close(fd);
        if (file.isOpen()) {
            // Only the first line matters: read until its end, not the whole of a large file.
            CounterLineReader reader;
            if (reader.ReadFrom(file) && reader.AnyByte() && file.error() == QFileDevice::NoError)
                counter = reader.Counter();
        }
    } // the file is closed before any message shows
    if (!counter) {
        messages_.Warning(kDataReadErrorMessage.toString());
        return;
    }
    state_.VisitCount = *counter;
}

void WriteCounterFile(const std::string& dataFile, quint8 counter) {
    const QByteArray text = QByteArray::number(counter) + "\r\n";
    // Through the same writer as text files: the file stays the same file (owner, group, mode,
    // attributes, every name it has), and a failed write, a full disk included, keeps the old counter.
    files::SafeFileWriter writer;
    writer.Open(dataFile);
    writer.WriteAndCommit(text);
}

void mdlMain::SaveCounterFile() {
    try {
        WriteCounterFile(dataFile_, state_.VisitCount);
    } catch (const files::FileError&) {
        messages_.Warning(kDataWriteErrorMessage.toString());
    }
}

} // namespace trindle::app
