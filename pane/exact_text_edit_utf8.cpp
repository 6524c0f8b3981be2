// The exact text widget's UTF-8 read where Scintilla keeps it, for work on the bytes themselves.
#include "pane/exact_text_edit.h"

#include "pane/exact_text_view.h"

#include <Qsci/qsciscintillabase.h>

namespace trindle::platform {

// Scintilla's save point moves with every change the document counts, so the text is the one
// noted while both the count and the save point are where they were.
void ExactTextEdit::NoteWellFormed() const {
    wellFormedAt_ = view_->document_.Changes();
    wellFormedKnown_ = view_->SendScintilla(QsciScintillaBase::SCI_GETMODIFY) == 0;
}

bool ExactTextEdit::KnownWellFormed() const {
    return wellFormedKnown_ && wellFormedAt_ == view_->document_.Changes() &&
           view_->SendScintilla(QsciScintillaBase::SCI_GETMODIFY) == 0;
}

// Read through a range pointer, which moves no more than the bytes before Scintilla's gap (a store
// leaves the gap near the start) and never grows the buffer. The breaks are line feeds, whole characters of
// their own in well-formed bytes, so the bytes with them are well-formed exactly when the text is, as long as
// no break sits inside a character; a check of the bytes as they lie finds both.
std::optional<PaneUtf8> ExactTextEdit::Utf8InPlace() const {
    const ExactDocument& document = view_->document_;
    const auto size = static_cast<std::int64_t>(view_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    // An empty document may have no buffer at all; its character pointer is one.
    const auto* bytes =
        size > 0
            ? document.RangePointer(0, size)
            : reinterpret_cast<const char*>(view_->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    const std::vector<std::int64_t>& breaks = document.Breaks().Positions();
    const std::span<const std::int64_t> positions(breaks.data(), breaks.size());
    if (size == 0)
        return PaneUtf8(bytes, 0, positions, 0);
    if (KnownWellFormed())
        return PaneUtf8(bytes, size, positions, document.TextLength());
    const std::optional<ValidUtf8> checked = ValidUtf8::Check(QByteArray::fromRawData(bytes, size));
    if (!checked)
        return std::nullopt;
    NoteWellFormed();
    return PaneUtf8(bytes, size, positions, checked->Units() - document.Breaks().Count());
}

} // namespace trindle::platform
