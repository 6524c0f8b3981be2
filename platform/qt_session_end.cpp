#include "platform/qt_session_end.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace trindle::platform {

QtSessionEnd::QtSessionEnd(QObject* parent) : SessionEnd(parent) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { emit ending(); });
}

} // namespace trindle::platform
