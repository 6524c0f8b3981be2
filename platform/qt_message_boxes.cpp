#include "platform/qt_message_boxes.h"

#include "platform/program_name.h"

#include <QApplication>

#include <algorithm>

namespace trindle::platform {

QtMessageBoxes::QtMessageBoxes(QWidget* parent) : parent_(parent) {}

QWidget* QtMessageBoxes::Parent() const { return parent_ ? parent_.data() : QApplication::activeWindow(); }

std::unique_ptr<QMessageBox> QtMessageBoxes::Build(MessageKind kind, const QString& text, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(ProgramName());
    box->setText(text);
    // Plain text only: a message quoting the user's text must never be read as markup.
    box->setTextFormat(Qt::PlainText);
    // A box never opens hidden under a window of ours that stays on top of the others (the search
    // dialog): it would block every window unseen. While such a window is shown, the box stays on
    // top as well, and being the newer one it comes above it.
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* window) {
            return window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        })) {
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    switch (kind) {
    case MessageKind::Warning:
        box->setIcon(QMessageBox::Warning);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case MessageKind::Information:
        box->setIcon(QMessageBox::Information);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case MessageKind::Question:
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    }
    return box;
}

namespace {

// Runs the box and returns its button. A box is a child of its parent window, and that window may be
// destroyed while the box waits (a close request arriving meanwhile): the box then goes with it,
// exec() returns, and the box must not be deleted a second time.
int Exec(std::unique_ptr<QMessageBox> box) {
    const QPointer<QMessageBox> alive(box.get());
    const int button = box->exec();
    if (!alive)
        (void)box.release();
    return button;
}

} // namespace

void QtMessageBoxes::Warning(const QString& text) { Exec(Build(MessageKind::Warning, text, Parent())); }

void QtMessageBoxes::Information(const QString& text) {
    Exec(Build(MessageKind::Information, text, Parent()));
}

Answer QtMessageBoxes::Question(const QString& text) {
    switch (Exec(Build(MessageKind::Question, text, Parent()))) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

} // namespace trindle::platform
