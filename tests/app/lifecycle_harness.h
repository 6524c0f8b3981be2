// The program's life on scripted services: a main window and its Lifecycle over a temporary
// application directory holding the data file of the test's choosing.
#pragma once

#include "app/lifecycle.h"
#include "platform/fakes/fake_services.h"
#include "ui/frmMain.h"
#include "ui/frmOshirase.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace trindle::tests {

struct LifeHarness {
    QTemporaryDir dir;
    app::AppState state;
    platform::FakeServices services;
    std::unique_ptr<ui::frmMain> window;
    std::unique_ptr<app::Lifecycle> life;

    // `data`: the data file's bytes; nothing for no data file.
    explicit LifeHarness(const std::optional<QByteArray>& data) {
        services.executableDirectory.path = dir.path();
        if (data)
            WriteData(*data);
        window = std::make_unique<ui::frmMain>(state, services.Bundle());
        life = std::make_unique<app::Lifecycle>(state, services.Bundle(), *window);
    }

    ~LifeHarness() {
        life.reset();
        window.reset();
    }

    QString DataPath() const { return QDir(dir.path()).filePath(QStringLiteral("Trindletemp.txt")); }

    void WriteData(const QByteArray& bytes) const {
        QFile file(DataPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the data file");
    }

    // The data file's bytes; "<none>" when there is no file.
    QByteArray Data() const {
        QFile file(DataPath());
        if (!file.open(QIODevice::ReadOnly))
            return "<none>";
        return file.readAll();
    }

    // Every box shown so far, as "W:", "I:" or "Q:" followed by its text.
    QStringList Shown() const {
        QStringList out;
        for (const platform::ShownMessage& m : services.messages.Shown()) {
            const char* kind = m.kind == platform::MessageKind::Warning       ? "W:"
                               : m.kind == platform::MessageKind::Information ? "I:"
                                                                              : "Q:";
            out << QString::fromLatin1(kind) + m.text;
        }
        return out;
    }

    ui::frmOshirase* Announcement() const { return life->Announcement(); }
    bool Ended() const { return services.processEnd.ends > 0; }
    // Clicks CommandN of the main window whatever its enabled state.
    void Click(int button) const {
        window->Command(button)->setEnabled(true);
        window->Command(button)->click();
    }
};

} // namespace trindle::tests
