/*
 * Runs the open and save commands against a scripted file dialog and a window made of callbacks,
 * then compares the order of the calls, the pane's text and the bytes on disk. Each row queues
 * what the dialog will answer, builds the commands around a fresh WindowRecord and runs one
 * command. The order in the log matters: it shows that the window is enabled again after every
 * outcome and when a message appears in between. The input files are made once in one temporary
 * folder shared by all tests, so a test that changes a file writes it anew for each row.
 */
#include "encoding/icu_code_page_converter.h"
#include "encoding/utf8_decode.h"
#include "file_access.h"
#include "files/file_commands.h"
#include "platform/fakes/scripted_file_dialog_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using trindle::files::FileCommands;
using trindle::platform::IcuCodePageConverter;
using trindle::platform::ScriptedFileDialogService;
using namespace trindle::testing;

namespace {

// Written as WindowRecord logs it, with the kind of message in front, so it can stand in an
// expected log as it is.
const QString OpenFailed = u"warning ファイルを開けませんでした。"_s;

// Stands in for the main window: holds the two panes' texts and logs every call in order.
struct WindowRecord {
    QString upper;
    QString lower;
    QStringList log;

    // The callbacks capture this, so the record must outlive the commands it is lent to; the tests
    // declare it first. They are given by position and have to follow the order in
    // FileCommands::Window.
    FileCommands::Window Lend() {
        return {
            [this] { return upper; },
            [this] { return lower; },
            [this] { return upper.isEmpty(); },
            [this] { return lower.isEmpty(); },
            [this](const QString& text) {
                // Storing decoded text and storing UTF-8 bytes both log the same word, so the
                // expected logs do not depend on which way the text came in.
                upper = text;
                log << u"store"_s;
            },
            [this] { log << u"enable"_s; },
            [this] { log << u"disable"_s; },
            [this] { log << u"events"_s; },
            [this](const QString& message) { log << u"warning "_s + message; },
            [this](const QString& message) { log << u"information "_s + message; },
            nullptr,
            [this](const trindle::platform::ValidUtf8& text) {
                upper = trindle::platform::DecodeUtf8(text.Bytes());
                log << u"store"_s;
            },
        };
    }
};

} // namespace

class TestFileCommands : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    const IcuCodePageConverter sjis_{"windows-31j"};
    QString Path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() {
        // Has to run before the rows that expect a refusal: as root, unreadable.txt would open and
        // the locked folder would take new files.
        HonourPermissionBits();
        QVERIFY(dir_.isValid());
        // Japanese text in windows-31j with one CR LF and one lone CR, neither of which may be
        // changed by loading. The brace is no punctuation here but 7B, the second byte of 本 (96
        // 7B).
        QVERIFY(WriteBytes(Path(u"sjis.txt"_s), "\x93\xfa\x96{\x8c\xea\r\n\x93\xf1\x8d\x73\x96\xda\r"));
        QVERIFY(WriteBytes(Path(u"empty.txt"_s), {}));
        QVERIFY(WriteBytes(Path(u"unreadable.txt"_s), "text") &&
                QFile::setPermissions(Path(u"unreadable.txt"_s), {}));
        QVERIFY(QDir().mkpath(Path(u"folder"_s)));
        // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
        // command that simply opened it would hang the test.
        QVERIFY(::mkfifo(QFile::encodeName(Path(u"fifo"_s)).constData(), 0644) == 0);
        // Eleven characters, one more than the limit of 10 that open() gives the commands.
        QVERIFY(WriteBytes(Path(u"long.txt"_s), "12345678901"));
    }

    void open_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("upperAfter");
        // The calls nest. The outer disable and enable are there even when the dialog is
        // cancelled; the inner pair appears once a file has been chosen. The warning comes after
        // the inner enable and before the outer one.
        const QStringList failed{u"disable"_s, u"disable"_s, u"enable"_s, OpenFailed, u"enable"_s};
        QTest::newRow("loads the file whole")
            << u"sjis.txt"_s << QStringList{u"disable"_s, u"disable"_s, u"events"_s, u"events"_s,
                                            u"store"_s,   u"enable"_s,  u"enable"_s}
            << u"日本語\r\n二行目\r"_s;
        QTest::newRow("cancel is silent") << QString() << QStringList{u"disable"_s, u"enable"_s} << u"old"_s;
        // An empty file is neither stored nor reported: the log has no "store" and no warning, and
        // the old text stays.
        QTest::newRow("zero-byte file changes nothing")
            << u"empty.txt"_s << QStringList{u"disable"_s, u"disable"_s, u"enable"_s} << u"old"_s;
        QTest::newRow("deleted after choosing") << u"deleted.txt"_s << failed << u"old"_s;
        QTest::newRow("unreadable") << u"unreadable.txt"_s << failed << u"old"_s;
        QTest::newRow("directory") << u"folder"_s << failed << u"old"_s;
        QTest::newRow("FIFO") << u"fifo"_s << failed << u"old"_s;
        // Reading this device to its end would never finish, so it has to be refused before the
        // file is read whole.
        QTest::newRow("endless device") << u"/dev/zero"_s << failed << u"old"_s;
        // Both "events" entries are there as in a successful load, but 11 characters exceed the
        // limit of 10, so the warning takes the place of "store" and the pane keeps its text.
        QTest::newRow("text longer than a pane holds")
            << u"long.txt"_s << QStringList{u"disable"_s, u"disable"_s, u"events"_s, u"events"_s,
                                            u"enable"_s,  OpenFailed,   u"enable"_s}
            << u"old"_s;
    }
    void open() {
        QFETCH(QString, chosen);
        QFETCH(QStringList, log);
        QFETCH(QString, upperAfter);
        // Written again for every row, because the row that deletes it would leave nothing for a
        // later run to choose.
        QVERIFY(WriteBytes(Path(u"deleted.txt"_s), "text"));

        ScriptedFileDialogService dialogs;
        if (chosen.isEmpty())
            dialogs.CancelNext();
        else
            dialogs.ChooseNext(chosen.startsWith(u'/') ? chosen : Path(chosen));
        // Runs between the choice and the load, so the file exists when it is chosen and is gone
        // when the command opens it.
        dialogs.OnChosen([](const QString& path) {
            if (path.endsWith(u"deleted.txt"))
                QFile::remove(path);
        });
        WindowRecord window;
        window.upper = u"old"_s;
        FileCommands commands(dialogs, sjis_, window.Lend(), 10);
        commands.OpenCommand();

        QCOMPARE(window.log, log);
        QCOMPARE(window.upper, upperAfter);
        QCOMPARE(dialogs.OpenDialogsShown(), 1);
        QCOMPARE(dialogs.SaveDialogsShown(), 0);
    }

    // An empty "written" means that out.txt must still hold its previous content. In "chosen", an
    // empty string means that no dialog may appear, and the word cancel is a marker, not a file
    // name.
    void save_data() {
        QTest::addColumn<int>("saveTarget");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QByteArray>("written");
        const QStringList saved{u"disable"_s, u"disable"_s, u"events"_s, u"enable"_s, u"enable"_s};
        auto failed = [](const QString& message) {
            return QStringList{u"disable"_s, u"disable"_s, u"enable"_s, u"warning "_s + message, u"enable"_s};
        };
        QTest::newRow("upper pane") << 1 << u"上\r\n"_s << u"下"_s << u"out.txt"_s << saved
                                    << QByteArray("\x8f\xe3\r\n");
        QTest::newRow("lower pane") << 2 << u"上"_s << u"下\n"_s << u"out.txt"_s << saved
                                    << QByteArray("\x89\xba\n");
        QTest::newRow("any other target is the lower pane")
            << 0 << u"上"_s << u"下"_s << u"out.txt"_s << saved << QByteArray("\x89\xba");
        QTest::newRow("unmappable characters become ?")
            << 1 << u"a\u00E9\U0001F600b"_s << QString() << u"out.txt"_s << saved << QByteArray("a??b");
        // Only the pane being saved counts: the lower one has text, yet the command stops with a
        // message before it shows a dialog.
        QTest::newRow("upper pane empty: no dialog")
            << 1 << QString() << u"下"_s << QString()
            << QStringList{u"disable"_s, u"information 上部テキストに文字、文字列がありません。"_s,
                           u"enable"_s}
            << QByteArray();
        QTest::newRow("lower pane empty: no dialog")
            << 2 << u"上"_s << QString() << QString()
            << QStringList{u"disable"_s, u"information 下部テキストに文字、文字列がありません。"_s,
                           u"enable"_s}
            << QByteArray();
        QTest::newRow("cancel is silent") << 1 << u"上"_s << u"下"_s << u"cancel"_s
                                          << QStringList{u"disable"_s, u"enable"_s} << QByteArray();
        QTest::newRow("upper pane, folder not writable")
            << 1 << u"上"_s << u"下"_s << u"locked/new.txt"_s
            << failed(u"上部テキストファイルを保存できませんでした。"_s) << QByteArray();
        QTest::newRow("lower pane, folder not writable")
            << 2 << u"上"_s << u"下"_s << u"locked/new.txt"_s
            << failed(u"下部テキストファイルを保存できませんでした。"_s) << QByteArray();
        QTest::newRow("lower pane, name is a folder")
            << 2 << u"上"_s << u"下"_s << u"locked"_s
            << failed(u"下部テキストファイルを保存できませんでした。"_s) << QByteArray();
    }
    void save() {
        QFETCH(int, saveTarget);
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QFETCH(QString, chosen);
        QFETCH(QStringList, log);
        QFETCH(QByteArray, written);
        QVERIFY(QDir().mkpath(Path(u"locked"_s)));
        // Without the write bit no new entry can be made in the folder, which is what makes saving
        // to locked/new.txt fail.
        QVERIFY(QFile::setPermissions(Path(u"locked"_s), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(WriteBytes(Path(u"out.txt"_s), "previous content"));

        ScriptedFileDialogService dialogs;
        if (chosen == u"cancel")
            dialogs.CancelNext();
        else if (!chosen.isEmpty())
            dialogs.ChooseNext(Path(chosen));
        WindowRecord window;
        window.upper = upper;
        window.lower = lower;
        FileCommands commands(dialogs, sjis_, window.Lend());
        commands.SaveCommand(quint8(saveTarget));

        QCOMPARE(window.log, log);
        // A cancelled dialog still counts as shown; only the rows with an empty pane expect none.
        QCOMPARE(dialogs.SaveDialogsShown(), chosen.isEmpty() ? 0 : 1);
        QCOMPARE(dialogs.Unscripted(), 0);
        QCOMPARE(ReadBytes(Path(u"out.txt"_s)), written.isEmpty() ? QByteArray("previous content") : written);
        QVERIFY(!QFile::exists(Path(u"locked/new.txt"_s)));
        QFile::setPermissions(Path(u"locked"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The text is read once the dialog has closed, so what was typed while it was open is saved.
    void saveTakesTheTextAfterTheDialog() {
        ScriptedFileDialogService dialogs;
        dialogs.ChooseNext(Path(u"late.txt"_s));
        WindowRecord window;
        window.upper = u"before"_s;
        // Changes the pane after the command has started but before it saves, so a text fetched
        // too early would put "before" into the file.
        dialogs.OnChosen([&window](const QString&) { window.upper = u"after"_s; });
        FileCommands commands(dialogs, sjis_, window.Lend());
        commands.SaveCommand(1);
        QCOMPARE(ReadBytes(Path(u"late.txt"_s)), QByteArray("after"));
    }

    // Saved and opened again, a pane's text comes back unit for unit.
    void savedTextOpensAgainUnchanged() {
        // Holds what a careless round trip loses: a leading byte order mark, three kinds of line
        // end, an empty line and a NUL. The literal's suffix keeps the length, so the text does
        // not end at the NUL.
        const QString text = u"\uFEFF一\r\n二\r三\n\n\0\t終"_s;
        ScriptedFileDialogService dialogs;
        // Two answers are queued for the same file, the first used by the save and the second by
        // the open.
        dialogs.ChooseNext(Path(u"again.txt"_s));
        dialogs.ChooseNext(Path(u"again.txt"_s));
        WindowRecord window;
        // Saved from the lower pane and opened into the upper one, which starts empty, so a match
        // can only have come through the file.
        window.lower = text;
        const IcuCodePageConverter utf8("UTF-8");
        FileCommands commands(dialogs, utf8, window.Lend());
        commands.SaveCommand(2);
        commands.OpenCommand();
        QCOMPARE(window.upper, text);
    }
};

QTEST_GUILESS_MAIN(TestFileCommands)
#include "test_file_commands.moc"
