// Window code that reaches QScintilla through a pane: its text members, the pane taken as the
// QScintilla widget, Scintilla's messages. The configure compiles it once for each MISUSE and
// requires every misuse to be refused; MISUSE 0 is the control, the pane's own members, and must
// compile.
#include "pane/exact_text_edit.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>

#include <QObject>
#include <QString>

using trindle::platform::ExactTextEdit;

void UsePane(ExactTextEdit& pane) {
#if MISUSE == 0
    pane.StoreText(pane.Text());
    pane.SetSelection(0, pane.TextLength());
    pane.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane.setFocus();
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
#elif MISUSE == 7
    QsciScintilla& scintilla = pane;
    scintilla.setText(QString());
#elif MISUSE == 8
    QsciScintillaBase* base = &pane;
    base->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
#elif MISUSE == 9
    pane.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, "");
#endif
}
