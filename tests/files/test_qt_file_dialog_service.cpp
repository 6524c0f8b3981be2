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
#include <utility>

using namespace Qt::Literals::StringLiterals;
using trindle::platform::QtFileDialogService;
using namespace trindle::testing;

namespace {

// The real service with the dialog's run answered by the test: `act` sees the dialog exactly as the
// service set it up and answers it, as a user would, without a modal loop. A timer polling for the
// shown dialog raced with the dialog's own set-up on a busy machine and could leave the loop waiting.
class AnsweredFileDialogService : public QtFileDialogService {
public:
    AnsweredFileDialogService() : QtFileDialogService(nullptr) {}

    // The answer to the next dialog: accept with a chosen name, or cancel.
    void WhenShown(std::function<void(QFileDialog*)> act) { act_ = std::move(act); }

protected:
    int Run(QFileDialog& dialog) override {
        dialog.show();
        result_ = QDialog::Rejected;
        QObject::connect(&dialog, &QDialog::finished, [this](int result) { result_ = result; });
        if (act_)
            std::exchange(act_, {})(&dialog);
        dialog.hide();
        return result_;
    }

private:
    std::function<void(QFileDialog*)> act_;
    int result_ = QDialog::Rejected;
};

} // namespace

class TestQtFileDialogService : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QTranslator translator_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(WriteBytes(dir_.filePath(u"existing.txt"_s), "x"));
        QVERIFY(translator_.load(u"qtbase_ja"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QApplication::installTranslator(&translator_);
    }

    void openDialogSettings() {
        AnsweredFileDialogService service;
        QString acceptText;
        service.WhenShown([&](QFileDialog* dialog) {
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            QCOMPARE(dialog->nameFilters(), QStringList{u"テキストファイル(*.txt)"_s});
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            acceptText = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->text();
            dialog->selectFile(dir_.filePath(u"existing.txt"_s));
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
        AnsweredFileDialogService service;
        service.WhenShown([&](QFileDialog* dialog) {
            dialog->selectFile(dir_.filePath(u"existing.txt"_s));
            static_cast<QDialog*>(dialog)->accept();
        });
        QVERIFY(service.ChooseFileToOpen());
        QStringList offered;
        QString offeredFolder;
        service.WhenShown([&](QFileDialog* dialog) {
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
        AnsweredFileDialogService service;
        service.WhenShown([&](QFileDialog* dialog) {
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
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

    void saveTakesANameWithoutExtensionAsTyped() {
        AnsweredFileDialogService service;
        service.WhenShown([&](QFileDialog* dialog) {
            dialog->selectFile(dir_.filePath(u"new name"_s));
            static_cast<QDialog*>(dialog)->accept();
        });
        QCOMPARE(service.ChooseFileToSave(), dir_.filePath(u"new name"_s));
    }
};

QTEST_MAIN(TestQtFileDialogService)
#include "test_qt_file_dialog_service.moc"
