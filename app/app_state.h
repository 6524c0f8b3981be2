// The one process-wide record that the windows share. Every field starts zero or empty.
#pragma once

#include <QString>
#include <QtGlobal>

namespace trindle::app {

struct AppState {
    bool Busy = false;          // a main-window command or menu command is running (re-entry guard)
    bool SearchMode = false;    // the search and replace dialog is open in search mode
    qint32 FoundPos = 0;        // 1-based position of the match the search selected last; 0: none
    bool FindNextArmed = false; // the dialog's next click continues the search after FoundPos
    QString LockedText;         // the upper pane's text when search mode began
    bool MatchCase = false;     // true: the dialog compares exactly; false: it ignores case
    quint8 ActivePane = 0;      // pane that last had a mouse button released over it: 1 upper, 2 lower
    QString ClipText;           // the clipboard's plain text as last read
    quint8 SaveTarget = 0;      // pane that the next save writes: 1 upper, 2 lower
    QString AppDir;             // the executable's directory, with a trailing separator
    quint8 VisitCount = 0;      // the stored counter; 0 to 3 open the announcement at start-up
    bool DontShowAgain = false; // the announcement's do-not-show-again box is ticked
    quint8 ExitAnnounce = 0;    // 0 nothing pending; 1 announce at exit; 2 announcing at exit
};

} // namespace trindle::app
