// The module's three routines over AppState: CheckAppDir, LoadCounterFile and SaveCounterFile, with
// every message about the application directory and the data file. The data file's first line is
// read by CounterLineReader (counter_line_reader.h).
#pragma once

#include "app/app_state.h"
#include "app/counter_line_reader.h"
#include "platform/executable_directory.h"
#include "platform/message_boxes.h"
#include "ui/main_window_life.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringView>

#include <optional>
#include <string>

namespace trindle::app {

inline constexpr QStringView kDataFileName = u"Trindletemp.txt";
// AppDir, its trailing separator included, may be at most this long.
inline constexpr qsizetype kMaxAppDirLength = 234;

inline constexpr QStringView kAlreadyRunningMessage = u"Trindleはすでに起動されています";
inline constexpr QStringView kAppDirTooLongMessage =
    u"アプリケーションパスが長すぎます、もう少し浅い階層に本アプリケーションを置いて下さい。";
inline constexpr QStringView kDataFileMissingMessage = u"データファイルを読み込めませんでした";
inline constexpr QStringView kDataReadErrorMessage = u"データ読み込みの際にエラーしました。";
inline constexpr QStringView kDataWriteErrorMessage = u"データ書き込みできませんでした。";

// Replaces the data file at `dataFile` (bytes) with `counter` in decimal digits and a CR LF, through
// the safe writer; throws files::FileError when it cannot. Safe on any thread.
void WriteCounterFile(const std::string& dataFile, quint8 counter);

class mdlMain {
public:
    // `closer` is the one way to ask for the main window to close; when that close goes through it
    // does not return (it throws platform::ProgramClosing), so no routine here goes on after it.
    mdlMain(AppState& state, platform::MessageBoxes& messages, const platform::ExecutableDirectory& directory,
            ui::MainWindowLife& closer);

    // AppDir := the executable's directory with a trailing separator; a longer one than
    // kMaxAppDirLength, or no directory at all (it cannot be found or named), shows the path
    // message and asks for the close.
    void CheckAppDir();
    // VisitCount := the data file's counter. A missing file shows its message and asks for the
    // close; a file that cannot be read, is empty or holds a value outside 0 to 255 shows the read
    // error and leaves VisitCount as it was.
    void LoadCounterFile();
    // Replaces the data file with VisitCount in decimal digits; a failure shows the write error,
    // keeps the old file whole, and returns normally.
    void SaveCounterFile();

    // CheckAppDir accepted AppDir: the data file's place is known.
    bool AppDirAccepted() const { return appDirAccepted_; }
    // The data file's path as text. The file itself is reached by the directory's bytes, which also
    // serve a directory whose name is no text.
    QString DataFilePath() const { return state_.AppDir + kDataFileName.toString(); }
    // The same path as bytes; empty until CheckAppDir accepted AppDir.
    const std::string& DataFile() const { return dataFile_; }

private:
    AppState& state_;
    platform::MessageBoxes& messages_;
    const platform::ExecutableDirectory& directory_;
    ui::MainWindowLife& closer_;
    bool appDirAccepted_ = false;
    std::string dataFile_; // the data file's path in bytes, once AppDir is accepted
};

} // namespace trindle::app
