// The message boxes as QMessageBox: title "Trindle"; warning and information with OK; the question
// with Yes, No and Cancel, Yes the default button and Escape answering Cancel. The buttons read in
// Japanese once Qt's own Japanese translation is installed.
#pragma once

#include "platform/message_boxes.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace trindle::platform {

class QtMessageBoxes : public MessageBoxes {
public:
    // Boxes are centred over `parent`, or over the active window when it is null.
    explicit QtMessageBoxes(QWidget* parent = nullptr);

    void Warning(const QString& text) override;
    void Information(const QString& text) override;
    Answer Question(const QString& text) override;

    // The box as it would be shown, not yet executed; kept apart so that its make-up can be checked.
    static std::unique_ptr<QMessageBox> Build(MessageKind kind, const QString& text, QWidget* parent);

private:
    QWidget* Parent() const;

    QPointer<QWidget> parent_;
};

} // namespace trindle::platform
