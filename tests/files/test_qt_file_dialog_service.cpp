#include "file_access.h"
#include "platform/qt_file_dialog_service.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <sys/inotify.h>
#include <unistd.h>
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

    // Listing a folder opens none of its files: the dialog's types and icons go by names alone. A
    // type guessed from the contents had the dialog read /proc/kmsg on the user-interface thread,
    // a read that never returns. The folder's files are watched for every open while the dialog
    // lists them in its detail view, with the Type column filled.
    void listingAFolderReadsNoFile() {
        QTemporaryDir browse;
        QVERIFY(browse.isValid());
        QVERIFY(WriteBytes(browse.filePath(u"report"_s), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
        QVERIFY(WriteBytes(browse.filePath(u"notes.txt"_s), "%PDF-1.4\n"));
        QVERIFY(WriteBytes(browse.filePath(u"script"_s), "#!/bin/sh\necho\n"));
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(browse.path()).constData(),
                                    IN_OPEN | IN_ACCESS) >= 0);

        AnsweredFileDialogService service;
        QString reportType, notesType;
        service.WhenShown([&](QFileDialog* dialog) {
            dialog->setViewMode(QFileDialog::Detail);
            dialog->setDirectory(browse.path());
            auto* model = dialog->findChild<QFileSystemModel*>();
            QVERIFY(model);
            const auto typeOf = [&](const QString& name) {
                const QModelIndex file = model->index(browse.filePath(name));
                return file.isValid() ? model->data(file.siblingAtColumn(2)).toString() : QString();
            };
            QTRY_VERIFY_WITH_TIMEOUT(!typeOf(u"report"_s).isEmpty() && !typeOf(u"notes.txt"_s).isEmpty() &&
                                         !typeOf(u"script"_s).isEmpty(),
                                     20000);
            reportType = typeOf(u"report"_s);
            notesType = typeOf(u"notes.txt"_s);
            dialog->reject();
        });
        QCOMPARE(service.ChooseFileToOpen(), std::nullopt);

        QStringList opened;
        alignas(inotify_event) char events[4096];
        for (ssize_t got = 0; (got = ::read(watch, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0)
                    opened << QFile::decodeName(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
        opened.removeDuplicates();
        QCOMPARE(opened, QStringList());
        const QMimeDatabase mime;
        QVERIFY(reportType != mime.mimeTypeForName(u"application/pdf"_s).comment());
        QCOMPARE(notesType, mime.mimeTypeForName(u"text/plain"_s).comment());
    }
};

QTEST_MAIN(TestQtFileDialogService)
#include "test_qt_file_dialog_service.moc"
