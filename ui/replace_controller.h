// Opens the search and replace dialog for the main window's replace and search commands, after their
// refusals, the Busy flag and the overwrite question, and closes it for the main window's closing
// sequence. At most one dialog exists at a time.
#pragma once

#include "app/app_state.h"
#include "platform/message_boxes.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace trindle::ui {

class ReplaceHost;
class frmReplace;

class ReplaceController : public QObject {
    Q_OBJECT
public:
    // `dialogParent` (the main window) keeps the dialog above it; the dialog stays a window of its own.
    ReplaceController(app::AppState& state, platform::MessageBoxes& messages, ReplaceHost& host,
                      QWidget* dialogParent = nullptr, QObject* parent = nullptr);

    // Show the dialog (built, with its load handler, when it is closed), enable the replacement box,
    // pre-fill the find box from the upper pane's selection.
    void OpenForReplace();
    // Show the dialog, SearchMode := 1, LockedText := the upper text, the search shape, the pre-fill.
    // A dialog built for it takes the shape before it is first shown: the window manager places a
    // window when it is mapped, and a resize right after that (before the frame is known) moved its
    // top-left corner. Nothing of the replace shape is seen in between either way.
    void OpenForSearch();
    // Close the dialog if it is open (query-unload and unload handlers run).
    void CloseDialog();

    // The open dialog; nullptr while it is closed (also between its closing and its deletion).
    frmReplace* Dialog() const;

private:
    // The dialog, built (with its load handler) when it is closed; not shown.
    frmReplace& Build();
    void Show(frmReplace& dialog);

    app::AppState& state_;
    platform::MessageBoxes& messages_;
    ReplaceHost& host_;
    QPointer<QWidget> dialogParent_;
    QPointer<frmReplace> dialog_;
};

} // namespace trindle::ui
