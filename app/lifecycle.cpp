#include "app/lifecycle.h"

#include "platform/program_closing.h"
#include "ui/frmMain.h"

#include <QCoreApplication>

namespace trindle::app {

Lifecycle::Lifecycle(AppState& state, platform::Services services, ui::frmMain& window)
    : state_(state), services_(services), window_(window) {
    window_.SetLife(this);
}

Lifecycle::~Lifecycle() { window_.SetLife(nullptr); }

bool Lifecycle::Start() {
    try {
        window_.RunLoadHandler();
    } catch (const platform::ProgramClosing&) {
        return false;
    }
    if (closing_)
        return false;
    window_.show();
    return true;
}

void Lifecycle::Load() {}

bool Lifecycle::QueryUnload(ui::CloseCause) { return false; }

void Lifecycle::Unload() {
    closing_ = true;
    window_.CloseSearchDialog();
    QCoreApplication::exit(0);
}

void Lifecycle::AskToClose(ui::CloseCause cause) {
    if (closing_)
        throw platform::ProgramClosing{};
    window_.CloseFor(cause);
    if (closing_)
        throw platform::ProgramClosing{};
}

} // namespace trindle::app
