// A Scintilla editor set up for timing its own insertion alone, beside the pane's store.
#pragma once

#include <Qsci/qsciscintillabase.h>

namespace trindle::bench {

// `editor` on a document of its own without style bytes, in UTF-8, with no change notifications and
// no undo: the least Scintilla does for an insertion, as the pane's store asks of it.
inline void MakeBare(QsciScintillaBase& editor) {
    const long document = editor.SendScintilla(QsciScintillaBase::SCI_CREATEDOCUMENT, 0UL,
                                               long(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE));
    editor.SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, document);
    editor.SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, document);
    editor.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
    editor.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
    editor.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
}

} // namespace trindle::bench
