// The panes' context menu, its five commands and the Ctrl+V guard, on the real main window with the
// fake clipboard and message boxes.
#include "app/app_state.h"
#include "pane/exact_text_edit_internals.h"
#include "platform/fakes/fake_services.h"
#include "platform/service_error.h"
#include "ui/frmMain.h"
#include "ui/pane_edit_menu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using trindle::app::AppState;
using trindle::platform::ExactTextEdit;
using trindle::platform::FakeClipboard;
using trindle::platform::FakeMessageBoxes;
using trindle::platform::MessageKind;
using trindle::platform::ServiceError;
using trindle::platform::ShownMessage;
using trindle::ui::EditCommand;
using trindle::ui::frmMain;
using trindle::ui::PaneEditMenu;

Q_DECLARE_METATYPE(trindle::ui::EditCommand)

namespace {

using Op = FakeClipboard::Op;

// A pane whose store or length read fails on demand, for the traps that no clipboard failure reaches.
class FailingPane : public ExactTextEdit {
public:
    using ExactTextEdit::ExactTextEdit;
    bool failStore = false;
    bool failLength = false;

    void StoreText(QStringView text) override {
        if (failStore)
            throw ServiceError("store failed");
        ExactTextEdit::StoreText(text);
    }
    qint32 TextLength() const override {
        if (failLength)
            throw ServiceError("length failed");
        return ExactTextEdit::TextLength();
    }
};

constexpr EditCommand kAllCommands[] = {EditCommand::Cut, EditCommand::Copy, EditCommand::Paste,
                                        EditCommand::Delete, EditCommand::SelectAll};

// The enabled states of the five items, as "cut copy paste delete all" flags: "11101".
QString EnabledFlags(const PaneEditMenu& menu) {
    QString flags;
    for (EditCommand command : kAllCommands)
        flags += menu.Item(command)->isEnabled() ? u'1' : u'0';
    return flags;
}

// The clipboard calls as letters: C clear, S set text, T read text.
QString OpLetters(const std::vector<Op>& calls, std::size_t from = 0) {
    QString letters;
    for (std::size_t i = from; i < calls.size(); ++i)
        letters += calls[i] == Op::Clear ? u'C' : calls[i] == Op::SetText ? u'S' : u'T';
    return letters;
}

struct Fixture {
    AppState state;
    trindle::platform::FakeServices services;
    FakeMessageBoxes& messages = services.messages;
    FakeClipboard& clipboard = services.clipboard;
    FailingPane* panes[2] = {};
    int built = 0;
    frmMain window{state, services.Bundle(), [this](QWidget* parent) {
                       auto* pane = new FailingPane(parent);
                       panes[built++] = pane;
                       return pane;
                   }};

    // What the last menu showed.
    int menusShown = 0;
    QPoint shownAt;
    QString enabledWhenShown;

    PaneEditMenu& Menu() { return window.EditMenu(); }
    FailingPane& Pane(quint8 number) { return *panes[number == 1 ? 0 : 1]; }

    void Fill(quint8 pane, const QString& text, qint32 selStart, qint32 selLength) {
        Pane(pane).StoreText(text);
        Pane(pane).SetSelection(selStart, selLength);
    }

    // Releases the right button over a pane; while the menu is open, runs `meanwhile` and then
    // chooses `choice` (a disabled item cannot be chosen: nothing happens then).
    void RightClick(quint8 pane, std::optional<EditCommand> choice = {},
                    const std::function<void()>& meanwhile = {}) {
        Menu().SetMenuShower([this, choice, meanwhile](QMenu& menu, QPoint globalPos) {
            QCOMPARE(&menu, window.mnuMenu());
            ++menusShown;
            shownAt = globalPos;
            enabledWhenShown = EnabledFlags(Menu());
            if (meanwhile)
                meanwhile();
            if (choice)
                Menu().Item(*choice)->trigger();
        });
        emit Pane(pane).mouseUp(Qt::RightButton, QPoint(40, 50));
    }
};

} // namespace

class TestPaneEditMenu : public QObject {
    Q_OBJECT
private slots:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    void enablingTable_data();
    void enablingTable();
    void otherButtonsOpenNoMenu_data();
    void otherButtonsOpenNoMenu();
    void commands_data();
    void commands();
    void writeBackRunsTheChangeHandlersAsOneUndoStep();
    void pasteWithNothingLeftToPasteChangesNothing_data();
    void pasteWithNothingLeftToPasteChangesNothing();
    void failures_data();
    void failures();
    void refusedWhileBusy_data();
    void refusedWhileBusy();
    void searchLockUndoesTheEdit_data();
    void searchLockUndoesTheEdit();
    void keyGuard_data();
    void keyGuard();
    void ctrlVReachesTheGuardThroughThePane();
    void mouseReleaseReachesTheHandlerThroughThePane();
    void realMenuRunsTheChosenCommandBeforeItReturns();

private:
    std::unique_ptr<Fixture> f;
};

// Each row: the pane's text and selection and the clipboard's text when the right button is
// released, and the items enabled then, as "cut copy paste delete all".
void TestPaneEditMenu::enablingTable_data() {
    QTest::addColumn<quint8>("pane");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("selStart");
    QTest::addColumn<qint32>("selLength");
    QTest::addColumn<QString>("clip");
    QTest::addColumn<bool>("clipFails");
    QTest::addColumn<QString>("enabled");

    const QString abc = QStringLiteral("abcdef");
    QTest::newRow("caret only, clipboard text") << quint8(1) << abc << 2 << 0 << "XY" << false << "00101";
    QTest::newRow("caret only, clipboard empty") << quint8(1) << abc << 2 << 0 << "" << false << "00001";
    QTest::newRow("caret at the end") << quint8(1) << abc << 6 << 0 << "XY" << false << "00101";
    QTest::newRow("part selected, clipboard text") << quint8(1) << abc << 2 << 2 << "XY" << false << "11111";
    QTest::newRow("part selected, clipboard empty") << quint8(1) << abc << 2 << 2 << "" << false << "11011";
    QTest::newRow("all selected, clipboard text") << quint8(1) << abc << 0 << 6 << "XY" << false << "11110";
    QTest::newRow("all selected, clipboard empty") << quint8(1) << abc << 0 << 6 << "" << false << "11010";
    QTest::newRow("all but one selected") << quint8(1) << abc << 1 << 5 << "" << false << "11011";
    QTest::newRow("empty pane, clipboard text")
        << quint8(1) << QString() << 0 << 0 << "XY" << false << "00100";
    QTest::newRow("empty pane, clipboard empty")
        << quint8(1) << QString() << 0 << 0 << "" << false << "00000";
    QTest::newRow("clipboard unreadable") << quint8(1) << abc << 2 << 0 << "XY" << true << "00001";
    QTest::newRow("CR LF text all selected")
        << quint8(1) << QStringLiteral("a\r\nb") << 0 << 4 << "" << false << "11010";
    QTest::newRow("CR LF text but the last unit selected")
        << quint8(1) << QStringLiteral("a\r\nb") << 0 << 3 << "" << false << "11011";
    QTest::newRow("lower pane, part selected") << quint8(2) << abc << 2 << 2 << "XY" << false << "11111";
    QTest::newRow("lower pane, caret only") << quint8(2) << abc << 2 << 0 << "" << false << "00001";
    QTest::newRow("lower pane, empty") << quint8(2) << QString() << 0 << 0 << "XY" << false << "00100";
}

void TestPaneEditMenu::enablingTable() {
    QFETCH(quint8, pane);
    QFETCH(QString, text);
    QFETCH(qint32, selStart);
    QFETCH(qint32, selLength);
    QFETCH(QString, clip);
    QFETCH(bool, clipFails);
    QFETCH(QString, enabled);

    f->Fill(pane, text, selStart, selLength);
    f->clipboard.content = clip;
    f->clipboard.FailOn(Op::Text, clipFails);
    // Every item starts in the state opposite to the expected one, so each one is seen to be set.
    for (std::size_t i = 0; i < std::size(kAllCommands); ++i)
        f->Menu().Item(kAllCommands[i])->setEnabled(enabled[qsizetype(i)] == u'0');

    f->RightClick(pane);

    QCOMPARE(f->menusShown, 1);
    QCOMPARE(f->enabledWhenShown, enabled);
    QCOMPARE(f->shownAt, QPoint(40, 50));
    QCOMPARE(f->state.ActivePane, pane);
    QCOMPARE(f->state.ClipText, clipFails ? QString() : clip);
    QVERIFY(f->messages.Shown().empty());
}

void TestPaneEditMenu::otherButtonsOpenNoMenu_data() {
    QTest::addColumn<quint8>("pane");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("clipFails");

    QTest::newRow("left over the upper pane") << quint8(1) << Qt::LeftButton << false;
    QTest::newRow("middle over the upper pane") << quint8(1) << Qt::MiddleButton << false;
    QTest::newRow("left over the lower pane") << quint8(2) << Qt::LeftButton << false;
    QTest::newRow("left, clipboard unreadable") << quint8(2) << Qt::LeftButton << true;
}

void TestPaneEditMenu::otherButtonsOpenNoMenu() {
    QFETCH(quint8, pane);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, clipFails);

    f->state.ActivePane = pane == 1 ? 2 : 1;
    f->state.ClipText = QStringLiteral("stale");
    f->clipboard.content = QStringLiteral("fresh");
    f->clipboard.FailOn(Op::Text, clipFails);
    f->Menu().SetMenuShower([this](QMenu&, QPoint) { ++f->menusShown; });

    emit f->Pane(pane).mouseUp(button, QPoint(1, 1));

    QCOMPARE(f->menusShown, 0);
    QCOMPARE(f->state.ActivePane, pane);
    QCOMPARE(f->state.ClipText, clipFails ? QString() : QStringLiteral("fresh"));
    QVERIFY(f->messages.Shown().empty());
}

// Each row: a command chosen from the menu over a pane with the given text, selection and clipboard;
// afterwards the pane's text, selection, the clipboard's text, the clipboard calls the command made
// (C clear, S set, T read) and how many times the pane's text was stored.
void TestPaneEditMenu::commands_data() {
    QTest::addColumn<quint8>("pane");
    QTest::addColumn<EditCommand>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("selStart");
    QTest::addColumn<qint32>("selLength");
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<qint32>("newSelStart");
    QTest::addColumn<qint32>("newSelLength");
    QTest::addColumn<QString>("newClip");
    QTest::addColumn<QString>("clipboardCalls");
    QTest::addColumn<int>("stores");

    const QString abc = QStringLiteral("abcdef");
    const QString old = QStringLiteral("old");
    const QString xy = QStringLiteral("XY");
    const quint8 up = 1;
    const quint8 down = 2;
    using C = EditCommand;

    QTest::newRow("cut cd") << up << C::Cut << abc << 2 << 2 << old << "abef" << 2 << 0 << "cd"
                            << "CS" << 1;
    QTest::newRow("copy cd") << up << C::Copy << abc << 2 << 2 << old << abc << 4 << 0 << "cd"
                             << "CS" << 0;
    QTest::newRow("paste over cd") << up << C::Paste << abc << 2 << 2 << xy << "abXYef" << 4 << 0 << xy << "T"
                                   << 1;
    QTest::newRow("paste at caret 2")
        << up << C::Paste << abc << 2 << 0 << xy << "abXYcdef" << 4 << 0 << xy << "T" << 1;
    QTest::newRow("delete cd") << up << C::Delete << abc << 2 << 2 << old << "abef" << 2 << 0 << old << ""
                               << 1;
    QTest::newRow("select all from a caret")
        << up << C::SelectAll << abc << 2 << 0 << old << abc << 0 << 6 << old << "" << 0;
    QTest::newRow("select all from a selection")
        << up << C::SelectAll << abc << 1 << 2 << old << abc << 0 << 6 << old << "" << 0;

    QTest::newRow("cut in the lower pane")
        << down << C::Cut << abc << 2 << 2 << old << "abef" << 2 << 0 << "cd"
        << "CS" << 1;
    QTest::newRow("paste in the lower pane")
        << down << C::Paste << abc << 6 << 0 << xy << "abcdefXY" << 8 << 0 << xy << "T" << 1;
    QTest::newRow("delete in the lower pane")
        << down << C::Delete << abc << 0 << 1 << old << "bcdef" << 0 << 0 << old << "" << 1;

    // A CR LF is two units in the selection and in the pieces.
    const QString crlf = QStringLiteral("ab\r\ncd");
    QTest::newRow("cut across CR LF") << up << C::Cut << crlf << 1 << 3 << old << "acd" << 1 << 0 << "b\r\n"
                                      << "CS" << 1;
    QTest::newRow("copy after CR LF") << up << C::Copy << crlf << 4 << 2 << old << crlf << 6 << 0 << "cd"
                                      << "CS" << 0;
    QTest::newRow("delete the CR LF alone")
        << up << C::Delete << crlf << 2 << 2 << old << "abcd" << 2 << 0 << old << "" << 1;
    QTest::newRow("select all counts CR LF as two")
        << up << C::SelectAll << crlf << 0 << 0 << old << crlf << 0 << 6 << old << "" << 0;
    // Line breaks of every kind arrive exactly as the clipboard holds them.
    QTest::newRow("paste CR, CR LF and LF") << up << C::Paste << abc << 1 << 0 << "1\r2\r\n3\n"
                                            << "a1\r2\r\n3\nbcdef" << 8 << 0 << "1\r2\r\n3\n"
                                            << "T" << 1;

    // An emoji is two units; a selection after it is cut exactly.
    const QString emoji = QStringLiteral("😀abc");
    QTest::newRow("copy after an emoji") << up << C::Copy << emoji << 2 << 2 << old << emoji << 4 << 0 << "ab"
                                         << "CS" << 0;
    QTest::newRow("cut after an emoji")
        << up << C::Cut << emoji << 3 << 1 << old << QStringLiteral("😀ac") << 3 << 0 << "b"
        << "CS" << 1;
    QTest::newRow("cut the emoji itself") << up << C::Cut << QStringLiteral("x😀y") << 1 << 2 << old << "xy"
                                          << 1 << 0 << QStringLiteral("😀") << "CS" << 1;
    QTest::newRow("paste an emoji") << up << C::Paste << abc << 3 << 0 << QStringLiteral("😀")
                                    << QStringLiteral("abc😀def") << 5 << 0 << QStringLiteral("😀") << "T" << 1;
}

void TestPaneEditMenu::commands() {
    QFETCH(quint8, pane);
    QFETCH(EditCommand, command);
    QFETCH(QString, text);
    QFETCH(qint32, selStart);
    QFETCH(qint32, selLength);
    QFETCH(QString, clip);
    QFETCH(QString, newText);
    QFETCH(qint32, newSelStart);
    QFETCH(qint32, newSelLength);
    QFETCH(QString, newClip);
    QFETCH(QString, clipboardCalls);
    QFETCH(int, stores);

    f->Fill(pane, text, selStart, selLength);
    f->clipboard.content = clip;
    QSignalSpy changes(&f->Pane(pane), &ExactTextEdit::changed);
    std::size_t callsBefore = 0;

    f->RightClick(pane, command, [&] { callsBefore = f->clipboard.calls.size(); });

    QCOMPARE(f->Pane(pane).Text(), newText);
    QCOMPARE(f->Pane(pane).SelStart(), newSelStart);
    QCOMPARE(f->Pane(pane).SelLength(), newSelLength);
    QCOMPARE(f->clipboard.content, newClip);
    QCOMPARE(OpLetters(f->clipboard.calls, callsBefore), clipboardCalls);
    QCOMPARE(int(changes.count()), stores);
    QCOMPARE(f->state.Busy, false);
    QVERIFY(f->messages.Shown().empty());
    // The other pane is never touched.
    QVERIFY(f->Pane(pane == 1 ? 2 : 1).IsEmpty());
}

void TestPaneEditMenu::writeBackRunsTheChangeHandlersAsOneUndoStep() {
    // Cutting the whole upper text runs its change handler, which disables the text command set;
    // Busy is held all the while.
    f->Fill(1, QStringLiteral("abc"), 0, 3);
    QVERIFY(f->window.Command(1)->isEnabled());
    std::vector<bool> busyInHandler;
    connect(&f->Pane(1), &ExactTextEdit::changed, this, [&] { busyInHandler.push_back(f->state.Busy); });
    f->RightClick(1, EditCommand::Cut);
    QVERIFY(f->Pane(1).IsEmpty());
    QVERIFY(!f->window.Command(1)->isEnabled());
    QVERIFY(!f->window.mnuFile()->menuAction()->isEnabled());
    QCOMPARE(busyInHandler, std::vector<bool>{true});
    // One undo step brings the whole text back.
    f->Pane(1).undo();
    QCOMPARE(f->Pane(1).Text(), QStringLiteral("abc"));

    // Pasting into the empty lower pane enables the lower-pane command set.
    QVERIFY(!f->window.Command(7)->isEnabled());
    f->clipboard.content = QStringLiteral("Z");
    f->RightClick(2, EditCommand::Paste);
    QCOMPARE(f->Pane(2).Text(), QStringLiteral("Z"));
    for (int n : {7, 9, 10})
        QVERIFY(f->window.Command(n)->isEnabled());
}

// The menu opened while the clipboard held text; by the time paste reads it afresh, it holds none.
void TestPaneEditMenu::pasteWithNothingLeftToPasteChangesNothing_data() {
    QTest::addColumn<qint32>("selStart");
    QTest::addColumn<qint32>("selLength");
    QTest::newRow("over a selection") << 2 << 2;
    QTest::newRow("at a caret") << 3 << 0;
}

void TestPaneEditMenu::pasteWithNothingLeftToPasteChangesNothing() {
    QFETCH(qint32, selStart);
    QFETCH(qint32, selLength);
    f->Fill(1, QStringLiteral("abcdef"), selStart, selLength);
    f->clipboard.content = QStringLiteral("XY");
    QSignalSpy changes(&f->Pane(1), &ExactTextEdit::changed);

    f->RightClick(1, EditCommand::Paste, [&] { f->clipboard.content.clear(); });

    QCOMPARE(f->enabledWhenShown.at(2), u'1');
    QCOMPARE(f->Pane(1).Text(), QStringLiteral("abcdef"));
    QCOMPARE(f->Pane(1).SelStart(), selStart);
    QCOMPARE(f->Pane(1).SelLength(), selLength);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(f->state.ClipText, QString());
    QCOMPARE(f->state.Busy, false);
    QVERIFY(f->messages.Shown().empty());
}

enum class Failure { ClipboardClear, ClipboardSetText, ClipboardText, PaneStore, PaneLength };
Q_DECLARE_METATYPE(Failure)

// Each row: a command on abcdef with cd selected and "old" on the clipboard, one step failing; the
// command's own warning, and what stays: nothing done before the failure is undone.
void TestPaneEditMenu::failures_data() {
    QTest::addColumn<EditCommand>("command");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("newClip");

    const QString cut = QStringLiteral("切り取りに失敗しました。");
    const QString copy = QStringLiteral("クリップボードにコピーの際にエラーしました。");
    QTest::newRow("cut, clear fails") << EditCommand::Cut << Failure::ClipboardClear << cut << "old";
    QTest::newRow("cut, put fails") << EditCommand::Cut << Failure::ClipboardSetText << cut << "";
    QTest::newRow("cut, store fails") << EditCommand::Cut << Failure::PaneStore << cut << "cd";
    QTest::newRow("copy, clear fails") << EditCommand::Copy << Failure::ClipboardClear << copy << "old";
    QTest::newRow("copy, put fails") << EditCommand::Copy << Failure::ClipboardSetText << copy << "";
    QTest::newRow("paste, read fails") << EditCommand::Paste << Failure::ClipboardText
                                       << QStringLiteral("貼り付けに失敗しました。") << "old";
    QTest::newRow("paste, store fails")
        << EditCommand::Paste << Failure::PaneStore << QStringLiteral("貼り付けに失敗しました。") << "old";
    QTest::newRow("delete, store fails")
        << EditCommand::Delete << Failure::PaneStore << QStringLiteral("削除に失敗しました。") << "old";
    QTest::newRow("select all, length fails")
        << EditCommand::SelectAll << Failure::PaneLength << QStringLiteral("エラーしました。") << "old";
}

void TestPaneEditMenu::failures() {
    QFETCH(EditCommand, command);
    QFETCH(Failure, failure);
    QFETCH(QString, message);
    QFETCH(QString, newClip);

    f->Fill(1, QStringLiteral("abcdef"), 2, 2);
    f->clipboard.content = QStringLiteral("old");
    FailingPane& pane = f->Pane(1);

    f->RightClick(1, command, [&] {
        switch (failure) {
        case Failure::ClipboardClear:
            f->clipboard.FailOn(Op::Clear);
            break;
        case Failure::ClipboardSetText:
            f->clipboard.FailOn(Op::SetText);
            break;
        case Failure::ClipboardText:
            f->clipboard.FailOn(Op::Text);
            break;
        case Failure::PaneStore:
            pane.failStore = true;
            break;
        case Failure::PaneLength:
            pane.failLength = true;
            break;
        }
    });
    pane.failStore = pane.failLength = false;

    QCOMPARE(f->messages.Shown(), (std::vector<ShownMessage>{{MessageKind::Warning, message}}));
    QCOMPARE(f->state.Busy, false);
    QCOMPARE(pane.Text(), QStringLiteral("abcdef"));
    QCOMPARE(pane.SelStart(), 2);
    QCOMPARE(pane.SelLength(), 2);
    QCOMPARE(f->clipboard.content, newClip);

    // The trap left nothing behind: the next command runs.
    f->clipboard.FailOn(Op::Clear, false);
    f->clipboard.FailOn(Op::SetText, false);
    f->clipboard.FailOn(Op::Text, false);
    f->RightClick(1, EditCommand::Delete);
    QCOMPARE(pane.Text(), QStringLiteral("abef"));
}

void TestPaneEditMenu::refusedWhileBusy_data() {
    QTest::addColumn<EditCommand>("command");
    QTest::newRow("cut") << EditCommand::Cut;
    QTest::newRow("copy") << EditCommand::Copy;
    QTest::newRow("paste") << EditCommand::Paste;
    QTest::newRow("delete") << EditCommand::Delete;
    QTest::newRow("select all") << EditCommand::SelectAll;
}

void TestPaneEditMenu::refusedWhileBusy() {
    QFETCH(EditCommand, command);
    f->Fill(2, QStringLiteral("abcdef"), 2, 2);
    f->clipboard.content = QStringLiteral("XY");
    QSignalSpy changes(&f->Pane(2), &ExactTextEdit::changed);
    std::size_t callsBefore = 0;

    // Another command (a File menu command processing pending events) holds Busy: the menu opens
    // as usual, and the chosen item does nothing.
    f->RightClick(2, command, [&] {
        f->state.Busy = true;
        callsBefore = f->clipboard.calls.size();
    });

    QCOMPARE(f->enabledWhenShown, QStringLiteral("11111"));
    QCOMPARE(f->state.Busy, true);
    QCOMPARE(f->Pane(2).Text(), QStringLiteral("abcdef"));
    QCOMPARE(f->Pane(2).SelStart(), 2);
    QCOMPARE(f->Pane(2).SelLength(), 2);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(f->clipboard.calls.size(), callsBefore);
    QVERIFY(f->messages.Shown().empty());
}

// In search mode the upper pane's change handler puts the locked text back at once: the clipboard
// side of a command still happens, the text stays, and the caret goes where the command puts it, or
// to the end when that lies beyond the text.
void TestPaneEditMenu::searchLockUndoesTheEdit_data() {
    QTest::addColumn<EditCommand>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("selStart");
    QTest::addColumn<qint32>("selLength");
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("newClip");
    QTest::addColumn<qint32>("caret");

    const QString abc = QStringLiteral("abcdef");
    QTest::newRow("cut") << EditCommand::Cut << abc << 2 << 2 << "XY"
                         << "cd" << 2;
    QTest::newRow("paste") << EditCommand::Paste << abc << 2 << 2 << "XY"
                           << "XY" << 4;
    QTest::newRow("paste past the end") << EditCommand::Paste << QStringLiteral("abc") << 3 << 0 << "XYZ"
                                        << "XYZ" << 3;
    QTest::newRow("delete") << EditCommand::Delete << abc << 2 << 2 << "XY"
                            << "XY" << 2;
}

void TestPaneEditMenu::searchLockUndoesTheEdit() {
    QFETCH(EditCommand, command);
    QFETCH(QString, text);
    QFETCH(qint32, selStart);
    QFETCH(qint32, selLength);
    QFETCH(QString, clip);
    QFETCH(QString, newClip);
    QFETCH(qint32, caret);

    f->Fill(1, text, selStart, selLength);
    f->state.SearchMode = true;
    f->state.LockedText = text;
    f->clipboard.content = clip;

    f->RightClick(1, command);

    QCOMPARE(f->Pane(1).Text(), text);
    QCOMPARE(f->clipboard.content, newClip);
    QCOMPARE(f->Pane(1).SelStart(), caret);
    QCOMPARE(f->Pane(1).SelLength(), 0);
    QCOMPARE(f->state.Busy, false);
    QVERIFY(f->messages.Shown().empty());
}

// Each row: a key with its modifiers reaching the guard, the clipboard's text; whether the key is
// swallowed, what ClipText holds afterwards ("stale" when the guard did not read), and whether
// pending events ran inside the guard.
void TestPaneEditMenu::keyGuard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("clip");
    QTest::addColumn<bool>("clipFails");
    QTest::addColumn<bool>("swallowed");
    QTest::addColumn<QString>("clipText");
    QTest::addColumn<bool>("pendingRan");

    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const QString stale = QStringLiteral("stale");
    QTest::newRow("Ctrl+V, clipboard text")
        << int(Qt::Key_V) << ctrl << "a\r\nb" << false << false << "a\r\nb" << true;
    QTest::newRow("Ctrl+V, clipboard empty") << int(Qt::Key_V) << ctrl << "" << false << true << "" << true;
    QTest::newRow("Ctrl+V, clipboard unreadable")
        << int(Qt::Key_V) << ctrl << "x" << true << true << "" << true;
    QTest::newRow("Ctrl+V on the keypad, clipboard empty")
        << int(Qt::Key_V) << (ctrl | Qt::KeypadModifier) << "" << false << true << "" << true;
    QTest::newRow("Ctrl+Shift+V") << int(Qt::Key_V) << (ctrl | Qt::ShiftModifier) << "" << false << false
                                  << stale << false;
    QTest::newRow("Ctrl+Alt+V") << int(Qt::Key_V) << (ctrl | Qt::AltModifier) << "" << false << false << stale
                                << false;
    QTest::newRow("V alone") << int(Qt::Key_V) << Qt::KeyboardModifiers() << "" << false << false << stale
                             << false;
    QTest::newRow("Shift+V") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "" << false
                             << false << stale << false;
    QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << Qt::KeyboardModifiers(Qt::ShiftModifier) << ""
                                  << false << false << stale << false;
    QTest::newRow("Ctrl+C runs pending events only")
        << int(Qt::Key_C) << ctrl << "" << false << false << stale << true;
    QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << ctrl << "" << false << false << stale << true;
}

void TestPaneEditMenu::keyGuard() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, clip);
    QFETCH(bool, clipFails);
    QFETCH(bool, swallowed);
    QFETCH(QString, clipText);
    QFETCH(bool, pendingRan);

    f->state.ClipText = QStringLiteral("stale");
    f->clipboard.content = clip;
    f->clipboard.FailOn(Op::Text, clipFails);
    bool ran = false;
    QMetaObject::invokeMethod(
        this, [&ran] { ran = true; }, Qt::QueuedConnection);

    int code = key;
    f->Menu().KeyDown(code, modifiers);

    QCOMPARE(code, swallowed ? 0 : key);
    QCOMPARE(f->state.ClipText, clipText);
    QCOMPARE(ran, pendingRan);
    QCOMPARE(f->state.Busy, false);
    QVERIFY(f->messages.Shown().empty());
    QCoreApplication::processEvents();
}

// A real Ctrl+V press on the pane, with text on the system clipboard that the pane's own paste would
// insert, and none on the clipboard the program reads: the guard swallows it.
void TestPaneEditMenu::ctrlVReachesTheGuardThroughThePane() {
    QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
    f->clipboard.content.clear();
    f->Fill(1, QStringLiteral("ab"), 1, 0);
    QTest::keyClick(&ScintillaOf(f->Pane(1)), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f->Pane(1).Text(), QStringLiteral("ab"));
    QVERIFY(!f->clipboard.calls.empty());
}

void TestPaneEditMenu::mouseReleaseReachesTheHandlerThroughThePane() {
    f->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f->window));
    f->clipboard.content = QStringLiteral("seen");
    QTest::mouseClick(ScintillaOf(f->Pane(2)).viewport(), Qt::LeftButton);
    QCOMPARE(f->state.ActivePane, quint8(2));
    QCOMPARE(f->state.ClipText, QStringLiteral("seen"));
}

// The default menu call: the hidden menu pops up at the pointer, and the item chosen in it has done
// its work by the time the release handler returns.
void TestPaneEditMenu::realMenuRunsTheChosenCommandBeforeItReturns() {
    f->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f->window));
    f->Fill(2, QStringLiteral("ab"), 1, 0);
    f->clipboard.content = QStringLiteral("XY");
    QMenu* menu = f->window.mnuMenu();
    bool wasShown = false;
    QPoint shownAt;
    QTimer::singleShot(0, this, [&] {
        wasShown = menu->isVisible();
        shownAt = menu->pos();
        f->Menu().Item(EditCommand::Paste)->trigger();
        menu->close();
    });
    const QPoint pointer = f->Pane(2).mapToGlobal(QPoint(20, 20));
    emit f->Pane(2).mouseUp(Qt::RightButton, pointer);
    QVERIFY(wasShown);
    QCOMPARE(shownAt, pointer);
    QVERIFY(!menu->isVisible());
    QCOMPARE(f->Pane(2).Text(), QStringLiteral("aXYb"));
}

QTEST_MAIN(TestPaneEditMenu)
#include "test_pane_edit_menu.moc"
