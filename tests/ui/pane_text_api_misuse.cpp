// Window code that reaches QScintilla's own text members through a pane. The configure compiles it
// once for each MISUSE and requires every misuse to be refused as inaccessible; MISUSE 0 is the
// control, the pane's own members, and must compile.
#include "platform/exact_text_edit.h"

#include <QObject>
#include <QString>

using trindle::platform::ExactTextEdit;

void UsePane(ExactTextEdit& pane) {
#if MISUSE == 0
    pane.StoreText(pane.Text());
    pane.SetSelection(0, pane.TextLength());
    QObject::connect(&pane, &ExactTextEdit::changed, [] {});
#elif MISUSE == 1
    pane.setText(QString());
#elif MISUSE == 2
    static_cast<void>(pane.text());
#elif MISUSE == 3
    QObject::connect(&pane, &ExactTextEdit::textChanged, [] {});
#elif MISUSE == 4
    pane.append(QString());
#elif MISUSE == 5
    static_cast<void>(pane.isModified());
#elif MISUSE == 6
    pane.setSelection(0, 0, 0, 1);
#endif
}
