// A main window on scripted fakes, with panes that can be told to fail.
#pragma once

#include "app/app_state.h"
#include "encoding/valid_utf8.h"
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"
#include "platform/fakes/fake_services.h"
#include "platform/service_error.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <memory>
#include <string_view>
#include <vector>

namespace trindle::tests {

// The control that has the keyboard focus: a pane's focus sits on the Scintilla view inside it.
inline QWidget* FocusedControl() {
    QWidget* focus = QApplication::focusWidget();
    QWidget* parent = focus != nullptr ? focus->parentWidget() : nullptr;
    return parent != nullptr && parent->focusProxy() == focus ? parent : focus;
}

// A text written as UTF-16 units, NULs included.
inline QString Units(std::u16string_view units) {
    return QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
}

// A pane whose reading or storing throws on demand; its length does not go through Text(), so
// refusal tests and the enabling rules work as usual.
class FailingPane : public platform::ExactTextEdit {
public:
    using ExactTextEdit::ExactTextEdit;

    bool failRead = false;
    bool failStore = false;
    // Whole texts read out of the pane as UTF-16.
    mutable int textReads = 0;

    QString Text() const override {
        if (failRead)
            throw platform::ServiceError("pane read failed");
        ++textReads;
        return ExactTextEdit::Text();
    }
    std::optional<platform::PaneUtf8> Utf8InPlace() const override {
        if (failRead)
            throw platform::ServiceError("pane read failed");
        return ExactTextEdit::Utf8InPlace();
    }
    qint32 CountChars() const override {
        if (failRead)
            throw platform::ServiceError("pane read failed");
        return ExactTextEdit::CountChars();
    }
    void StoreText(QStringView text) override {
        if (failStore)
            throw platform::ServiceError("pane store failed");
        ExactTextEdit::StoreText(text);
    }
    void StoreUtf8(platform::ValidUtf8 text) override {
        if (failStore)
            throw platform::ServiceError("pane store failed");
        ExactTextEdit::StoreUtf8(std::move(text));
    }
};

struct MainWindowHarness {
    app::AppState state;
    platform::FakeServices services;
    platform::FakeMessageBoxes& messages = services.messages;
    platform::FakeClipboard& clipboard = services.clipboard;
    platform::ScriptedFileDialogService& fileDialogs = services.fileDialogs;
    FailingPane* upper = nullptr;
    FailingPane* lower = nullptr;
    std::vector<bool> busyWhileShown;  // Busy at the moment each box appeared
    std::vector<int> cursorWhileShown; // the wait cursor's depth at the moment each box appeared
    std::unique_ptr<ui::frmMain> window;

    MainWindowHarness() {
        messages.onShow = [this](const platform::ShownMessage&) {
            busyWhileShown.push_back(state.Busy);
            cursorWhileShown.push_back(services.waitCursor.Depth());
        };
        window = std::make_unique<ui::frmMain>(state, services.Bundle(), [this](QWidget* parent) {
            auto* pane = new FailingPane(parent);
            (upper ? lower : upper) = pane;
            return pane;
        });
    }

    // Runs CommandN's click handler whatever its enabled state, so that the handler's own refusals
    // are what is tested.
    void Click(int button) {
        window->Command(button)->setEnabled(true);
        window->Command(button)->click();
    }

    // Every box shown so far, as "W:", "I:" or "Q:" followed by its text.
    QStringList Shown() const {
        QStringList out;
        for (const platform::ShownMessage& m : messages.Shown()) {
            const char* kind = m.kind == platform::MessageKind::Warning       ? "W:"
                               : m.kind == platform::MessageKind::Information ? "I:"
                                                                              : "Q:";
            out << QString::fromLatin1(kind) + m.text;
        }
        return out;
    }

    // "YNC" as the answers Yes, No, Cancel.
    void Script(const QString& answers) {
        for (QChar c : answers)
            messages.Script({c == u'Y'   ? platform::Answer::Yes
                             : c == u'N' ? platform::Answer::No
                                         : platform::Answer::Cancel});
    }

    bool Enabled(int button) const { return window->Command(button)->isEnabled(); }
};

} // namespace trindle::tests
