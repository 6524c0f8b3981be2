/*
 * Drives real Qt file dialogs through the service and checks their settings, the names they return
 * and the name remembered between them. Choosing a file blocks in the dialog's own event loop, so
 * each test first arms WhenShown with what to do, then makes the blocking call. The action
 * inspects the dialog while it exists and closes it, which lets the call return. Values needed
 * afterwards are copied out to locals of the test.
 */
#include "file_access.h"
#include "platform/qt_file_dialog_service.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using trindle::platform::QtFileDialogService;
using namespace trindle::testing;

namespace {

// Runs `act` on the file dialog once it is up, from inside its own event loop.
void WhenShown(std::function<void(QFileDialog*)> act) {
    // The timer and the copy of `act` must outlive this function, which returns before a dialog
    // exists. The references that the actions capture stay valid, since the test is still waiting
    // in its blocking call when they run.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            dialog && dialog->isVisible()) {
            // Stopped before `act` runs, so that an event loop entered from there cannot fire it a
            // second time. Deletion is deferred because this code runs inside the timer's own
            // signal.
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start(5);
}

} // namespace

class TestQtFileDialogService : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // installTranslator does not take ownership, so the translator lives as long as the test
    // object.
    QTranslator translator_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(WriteBytes(dir_.filePath(u"existing.txt"_s), "x"));
        // Loaded before the first dialog is built, as the button text is looked up then.
        QVERIFY(translator_.load(u"qtbase_ja"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QApplication::installTranslator(&translator_);
    }

    void openDialogSettings() {
        QtFileDialogService service(nullptr);
        QString acceptText;
        WhenShown([&](QFileDialog* dialog) {
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            QCOMPARE(dialog->nameFilters(), QStringList{u"テキストファイル(*.txt)"_s});
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            acceptText = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->text();
            dialog->selectFile(dir_.filePath(u"existing.txt"_s));
            // QFileDialog narrows accept() to protected; through the base class it is public, and
            // the virtual call still runs the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();
        });
        QCOMPARE(service.ChooseFileToOpen(), dir_.filePath(u"existing.txt"_s));
        QCOMPARE(service.LastChosenName(), dir_.filePath(u"existing.txt"_s));
        // Qt's own dialog takes its buttons from the loaded translation.
        QCOMPARE(acceptText, u"開く(&O)"_s);
    }

    // The name chosen last, by either dialog, is offered by the next; Cancel returns nothing and
    // keeps it.
    void lastNameIsOfferedAndCancelIsSilent() {
        // One service serves both dialogs, since the remembered name is what passes from the first
        // to the second.
        QtFileDialogService service(nullptr);
        WhenShown([&](QFileDialog* dialog) {
            dialog->selectFile(dir_.filePath(u"existing.txt"_s));
            static_cast<QDialog*>(dialog)->accept();
        });
        QVERIFY(service.ChooseFileToOpen());
        QStringList offered;
        QString offeredFolder;
        WhenShown([&](QFileDialog* dialog) {
            // Read before reject(), while the dialog still shows what it was given.
            offered = dialog->selectedFiles();
            offeredFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        QCOMPARE(service.ChooseFileToSave(), std::nullopt);
        QCOMPARE(offered, QStringList{dir_.filePath(u"existing.txt"_s)});
        QCOMPARE(offeredFolder, dir_.path());
        QCOMPARE(service.LastChosenName(), dir_.filePath(u"existing.txt"_s));
    }

    void saveDialogSettings() {
        QtFileDialogService service(nullptr);
        WhenShown([&](QFileDialog* dialog) {
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            // Without this option, accepting an existing name would raise a question box inside
            // accept(), and with the timer already stopped nothing would answer it.
            QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            QCOMPARE(dialog->nameFilters(), QStringList{u"テキストファイル(*.txt)"_s});
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
            QVERIFY(dialog->defaultSuffix().isEmpty());
            dialog->selectFile(dir_.filePath(u"existing.txt"_s));
            static_cast<QDialog*>(dialog)->accept();
        });
        // An existing name is taken without a question.
        QCOMPARE(service.ChooseFileToSave(), dir_.filePath(u"existing.txt"_s));
    }

    // The filter is *.txt, yet "new name" must come back without ".txt". The file does not exist
    // either, which AnyFile allows and ExistingFile would not.
    void saveTakesANameWithoutExtensionAsTyped() {
        QtFileDialogService service(nullptr);
        WhenShown([&](QFileDialog* dialog) {
            dialog->selectFile(dir_.filePath(u"new name"_s));
            static_cast<QDialog*>(dialog)->accept();
        });
        QCOMPARE(service.ChooseFileToSave(), dir_.filePath(u"new name"_s));
    }
};

QTEST_MAIN(TestQtFileDialogService)
#include "test_qt_file_dialog_service.moc"
