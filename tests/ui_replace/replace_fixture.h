// A stand-in for the main window: two panes, a File menu flag, a window state and recorded message
// boxes, wired as the main window wires them (the search lock first in the upper pane's change
// handler, then the File menu following the upper pane).
#pragma once

#include "app/app_state.h"
#include "encoding/valid_utf8.h"
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"
#include "platform/fakes/fake_wait_cursor.h"
#include "ui/frmReplace.h"
#include "ui/replace_controller.h"
#include "ui/replace_host.h"
#include "ui/search_lock.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <stdexcept>

namespace trindle::test {
// The control that has the keyboard focus: a pane's focus sits on the Scintilla view inside it.
inline QWidget* FocusedControl() {
    QWidget* focus = QApplication::focusWidget();
    QWidget* parent = focus != nullptr ? focus->parentWidget() : nullptr;
    return parent != nullptr && parent->focusProxy() == focus ? parent : focus;
}

// A pane whose reads or stores fail on demand, and which counts what is asked of it.
class FaultyPane : public platform::ExactTextEdit {
public:
    bool failReads = false;
    bool failStores = false;     // fails before storing
    bool failAfterStore = false; // stores, then fails (as a failing change handler would)
    mutable int reads = 0;       // Text() and TextLength() calls
    int stores = 0;

    QString Text() const override {
        ++reads;
        if (failReads)
            throw std::runtime_error("pane read failed");
        return ExactTextEdit::Text();
    }
    qint32 TextLength() const override {
        ++reads;
        if (failReads)
            throw std::runtime_error("pane read failed");
        return ExactTextEdit::TextLength();
    }
    // The replace reads an exact find's way on the pane's own bytes, which fail the same way.
    std::optional<platform::PaneUtf8> Utf8InPlace() const override {
        if (failReads)
            throw std::runtime_error("pane read failed");
        return ExactTextEdit::Utf8InPlace();
    }
    void StoreText(QStringView text) override {
        ++stores;
        if (failStores)
            throw std::runtime_error("pane store failed");
        ExactTextEdit::StoreText(text);
        if (failAfterStore)
            throw std::runtime_error("change handler failed");
    }
    // A result stored as its UTF-8 fails the same ways.
    void StoreUtf8(platform::ValidUtf8 text) override {
        ++stores;
        if (failStores)
            throw std::runtime_error("pane store failed");
        ExactTextEdit::StoreUtf8(std::move(text));
        if (failAfterStore)
            throw std::runtime_error("change handler failed");
    }
};

// Runs the deletions that closing posted, as the event loop would.
inline void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class FakeMessages : public platform::MessageBoxes {
public:
    QStringList shown; // "I:" or "W:" followed by the text
    std::function<void()> whileShown;

    void Information(const QString& text) override { Show(QStringLiteral("I:") + text); }
    void Warning(const QString& text) override { Show(QStringLiteral("W:") + text); }
    // The dialog asks nothing.
    platform::Answer Question(const QString& text) override {
        Show(QStringLiteral("Q:") + text);
        return platform::Answer::Cancel;
    }

private:
    void Show(const QString& entry) {
        shown << entry;
        if (whileShown)
            whileShown();
    }
};

class FakeHost : public ui::ReplaceHost {
public:
    app::AppState state;
    FaultyPane upper;
    FaultyPane lower;
    bool fileMenuEnabled = true;
    QList<bool> fileMenuCalls; // every SetFileMenuEnabled, in order
    bool normal = true;
    int upperFocused = 0;
    bool failFocus = false;
    FakeMessages messages;
    platform::FakeWaitCursor cursor;
    ui::SearchLock lock{state, upper};
    ui::ReplaceController controller{state, messages, *this};

    FakeHost() {
        QObject::connect(&upper, &platform::ExactTextEdit::changed, [this] {
            lock.Apply();
            // The main window's rule: the text command set, File menu included, follows the upper pane.
            fileMenuEnabled = !upper.IsEmpty();
        });
    }

    ~FakeHost() override {
        controller.CloseDialog();
        FlushDeletes();
    }

    platform::ExactTextEdit& UpperPane() override { return upper; }
    platform::ExactTextEdit& LowerPane() override { return lower; }
    void SetFileMenuEnabled(bool enabled) override {
        fileMenuEnabled = enabled;
        fileMenuCalls << enabled;
    }
    void FocusUpperPane() override {
        if (failFocus)
            throw std::runtime_error("focus failed");
        ++upperFocused;
    }
    bool MainWindowIsNormal() const override { return normal; }
    platform::WaitCursor& WorkCursor() override { return cursor; }

    // The main window's replace and search commands: refusals, Busy, then the dialog's opening steps.
    // The lower pane is left empty in these tests, so the overwrite question never comes up.
    void ReplaceCommand() { Command(&ui::ReplaceController::OpenForReplace); }
    void SearchCommand() { Command(&ui::ReplaceController::OpenForSearch); }

    ui::frmReplace* dialog() const { return controller.Dialog(); }
    // A control of the open dialog; a test that asks for one that is not there stops at once.
    template <typename W = QWidget> W* control(const char* name) const {
        W* found = dialog() ? dialog()->findChild<W*>(QString::fromLatin1(name)) : nullptr;
        if (!found)
            qFatal("the search dialog is not open or has no control %s", name);
        return found;
    }
    platform::ExactTextEdit* findBox() const { return control<platform::ExactTextEdit>("Text1"); }
    platform::ExactTextEdit* replacementBox() const { return control<platform::ExactTextEdit>("Text2"); }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }
    QCheckBox* caseBox() const { return control<QCheckBox>("Check1"); }
    void click(const char* name) const { button(name)->click(); }

private:
    void Command(void (ui::ReplaceController::*open)()) {
        if (upper.IsEmpty() || state.SearchMode || state.Busy)
            return;
        state.Busy = true;
        (controller.*open)();
        state.Busy = false;
    }
};

} // namespace trindle::test
