// Buttons whose access key runs their command when it is pressed.
#pragma once

#include <QCheckBox>
#include <QEvent>
#include <QPushButton>
#include <QShortcutEvent>

namespace trindle::ui {

// Qt answers a button's access key by pressing the button and clicking it only 100 ms later, when
// its animation ends; the command should run at the key. A key that two controls share is left to
// Qt as before (the focus moves to the button, nothing is clicked). A disabled or hidden button gets
// no key event at all, as before.
template <typename Button> class AccessKeyAtOnce : public Button {
public:
    using Button::Button;

protected:
    bool event(QEvent* event) override {
        // The only shortcut a button holds is its access key.
        if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
            if (this->isCheckable() && (this->focusPolicy() & Qt::ClickFocus))
                this->setFocus(Qt::ShortcutFocusReason); // as Qt's own answer does for a check box
            this->click();
            return true;
        }
        return Button::event(event);
    }
};

using AccessKeyPushButton = AccessKeyAtOnce<QPushButton>;
using AccessKeyCheckBox = AccessKeyAtOnce<QCheckBox>;

} // namespace trindle::ui
