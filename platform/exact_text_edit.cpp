// The exact text widget: its document, the text in and out, the store as one undo step, the
// selection in UTF-16 units and the change report.
#include "platform/exact_text_edit.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>

namespace trindle::platform {

namespace {

// The document's bytes as text, every unit kept: QString::fromUtf8 drops a leading U+FEFF, which
// would lose the byte order mark of a file opened in a UTF-8 locale, or the first character of a
// selection that starts with one.
QString DecodeKeepingEveryUnit(const char* bytes, qsizetype size) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(bytes, size));
}

} // namespace

ExactTextEdit::ExactTextEdit(QWidget* parent) : QsciScintilla(parent), positions_(*this) {
    SetUpDocument();
    SetUpDisplay();
    SetUpInput();
}

long ExactTextEdit::Sci(unsigned int msg, std::uintptr_t wParam, std::intptr_t lParam) const {
    return SendScintilla(msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

// A document without style bytes (the panes show plain text, and a style byte per character would
// double the memory of a large text), in UTF-8, whose Enter key types CR LF.
void ExactTextEdit::SetUpDocument() {
    const long document = Sci(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE);
    Sci(SCI_SETDOCPOINTER, 0, document);
    Sci(SCI_RELEASEDOCUMENT, 0, document); // the editor holds its own reference now
    setUtf8(true);
    Sci(SCI_SETEOLMODE, SC_EOL_CRLF);
    Sci(SCI_SETPASTECONVERTENDINGS, 0);
    // No notification per change: QScintilla's handler of it copies the inserted text and converts
    // the change's byte position to a character offset by counting from the start of the text, which
    // makes a key press in the middle of 50 MB take a quarter of a second. Changes are found from the
    // document's save point instead (NotifyIfChanged).
    Sci(SCI_SETMODEVENTMASK, 0);
    positions_.Attach();
}

// The widget keeps Scintilla's save point at the last reported state: any change Scintilla makes
// (typing, deleting, undo, redo) leaves it, which costs nothing to ask.
void ExactTextEdit::NotifyIfChanged() {
    if (editing_ || eventDepth_ > 0) {
        return;
    }
    if (Sci(SCI_GETMODIFY) != 0) {
        Sci(SCI_SETSAVEPOINT);
        ++changes_;
        positions_.Invalidate();
    }
    if (reported_ == changes_) {
        return;
    }
    reported_ = changes_;
    emit changed();
}

QString ExactTextEdit::Text() const {
    const long length = Sci(SCI_GETLENGTH);
    const auto* bytes = reinterpret_cast<const char*>(Sci(SCI_GETCHARACTERPOINTER));
    return DecodeKeepingEveryUnit(bytes, length);
}

qint32 ExactTextEdit::TextLength() const {
    if (Sci(SCI_GETLENGTH) == 0) {
        return 0;
    }
    if (lengthAt_ != changes_ || Sci(SCI_GETMODIFY) != 0) {
        length_ = positions_.Length();
        lengthAt_ = changes_;
    }
    return static_cast<qint32>(length_);
}

// Replaces bytes [from, to) with `utf8` by target replacement, which takes a length (and so passes
// NUL). Scintilla's per-change notification is off meanwhile: it would copy the inserted text once
// more for its signal, and the change is counted here instead.
void ExactTextEdit::ReplaceBytes(std::int64_t from, std::int64_t to, const QByteArray& utf8) {
    const bool wasEditing = editing_;
    editing_ = true;
    const long mask = Sci(SCI_GETMODEVENTMASK);
    Sci(SCI_SETMODEVENTMASK, 0);
    Sci(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(from), static_cast<std::intptr_t>(to));
    Sci(SCI_REPLACETARGET, static_cast<std::uintptr_t>(utf8.size()),
        reinterpret_cast<std::intptr_t>(utf8.constData()));
    Sci(SCI_SETMODEVENTMASK, static_cast<std::uintptr_t>(mask));
    ++changes_;
    positions_.Invalidate();
    editing_ = wasEditing;
}

void ExactTextEdit::StoreText(QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    const bool keepUndo = TextLength() <= kUndoLimitUnits && text.size() <= kUndoLimitUnits;
    const bool readOnly = isReadOnly();
    if (readOnly) {
        Sci(SCI_SETREADONLY, 0);
    }
    // The history never holds more than this one replaced text.
    Sci(SCI_EMPTYUNDOBUFFER);
    if (!keepUndo) {
        Sci(SCI_SETUNDOCOLLECTION, 0);
    }
    Sci(SCI_BEGINUNDOACTION);
    ReplaceBytes(0, Sci(SCI_GETLENGTH), utf8);
    Sci(SCI_ENDUNDOACTION);
    if (!keepUndo) {
        Sci(SCI_SETUNDOCOLLECTION, 1);
        Sci(SCI_EMPTYUNDOBUFFER);
    }
    if (readOnly) {
        Sci(SCI_SETREADONLY, 1);
    }
    length_ = text.size();
    lengthAt_ = changes_;
    // Caret and view to the start without asking Scintilla to lay the caret's line out: on a line
    // of many megabytes that alone would take seconds.
    Sci(SCI_SETEMPTYSELECTION, 0);
    Sci(SCI_SETFIRSTVISIBLELINE, 0);
    Sci(SCI_SETXOFFSET, 0);
    Sci(SCI_SETSAVEPOINT);
    // The store reports itself, before it returns, whatever event it runs in.
    reported_ = changes_;
    emit changed();
}

void ExactTextEdit::ReplaceSelection(QStringView text) {
    if (isReadOnly()) {
        return;
    }
    const long from = Sci(SCI_GETSELECTIONSTART);
    const long to = Sci(SCI_GETSELECTIONEND);
    Sci(SCI_BEGINUNDOACTION);
    ReplaceBytes(from, to, text.toUtf8());
    Sci(SCI_ENDUNDOACTION);
    Sci(SCI_GOTOPOS, static_cast<std::uintptr_t>(Sci(SCI_GETTARGETEND)));
    NotifyIfChanged();
}

qint32 ExactTextEdit::SelStart() const {
    return static_cast<qint32>(positions_.UnitsOf(Sci(SCI_GETSELECTIONSTART)));
}

qint32 ExactTextEdit::SelLength() const {
    const std::int64_t start = positions_.UnitsOf(Sci(SCI_GETSELECTIONSTART));
    return static_cast<qint32>(positions_.UnitsOf(Sci(SCI_GETSELECTIONEND)) - start);
}

QString ExactTextEdit::SelText() const {
    const long from = Sci(SCI_GETSELECTIONSTART);
    const long size = Sci(SCI_GETSELECTIONEND) - from;
    const auto* bytes =
        reinterpret_cast<const char*>(Sci(SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(from), size));
    return DecodeKeepingEveryUnit(bytes, size);
}

// A start beyond the end puts the caret at the end; a selection never splits a surrogate pair (its
// start moves before the pair, its end after it). The caret ends at the selection's end. A shown
// widget scrolls it into view.
void ExactTextEdit::SetSelection(qint32 start, qint32 length) {
    const std::int64_t from = positions_.BytesOf(std::max<qint32>(start, 0));
    const std::int64_t to =
        length > 0 ? positions_.BytesOf(std::int64_t{std::max<qint32>(start, 0)} + length, true) : from;
    Sci(SCI_SETSELECTION, static_cast<std::uintptr_t>(to), static_cast<std::intptr_t>(from));
    if (isVisible()) {
        Sci(SCI_SCROLLCARET);
    }
}

// Scintilla ends a line at CR LF, at a lone CR and at a lone LF, and counts document lines, not
// wrapped display lines.
qint32 ExactTextEdit::LineCount() const { return static_cast<qint32>(Sci(SCI_GETLINECOUNT)); }

void ExactTextEdit::SetKeyDownHandler(KeyDownHandler handler) { keyDownHandler_ = std::move(handler); }

} // namespace trindle::platform
