// The one text widget of Trindle: the two panes and the search dialog's find and replacement boxes.
// It holds its text unit for unit (CR LF, lone CR, lone LF, NUL and surrogate pairs survive every way
// in and out) and reports every change through its own changed() signal, after the change is done.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QString>
#include <QStringView>

#include <functional>

namespace trindle::platform {

class ExactTextEdit : public QsciScintilla {
    Q_OBJECT
public:
    explicit ExactTextEdit(QWidget* parent = nullptr);

    // The whole text, exactly; its length in UTF-16 units.
    virtual QString Text() const;
    virtual qint32 TextLength() const;
    bool IsEmpty() const { return TextLength() == 0; }

    // Replaces the whole text as one undo step; changed() is emitted before this returns.
    virtual void StoreText(QStringView text);

    // The selection in UTF-16 units, 0-based.
    qint32 SelStart() const;
    qint32 SelLength() const;
    QString SelText() const;
    void SetSelection(qint32 start, qint32 length);

    // Logical lines: CR LF, lone CR and lone LF each end one; an empty text has one line.
    qint32 LineCount() const;

    // Called before the widget handles a key press; setting `key` to 0 swallows the press.
    using KeyDownHandler = std::function<void(int& key, Qt::KeyboardModifiers modifiers)>;
    void SetKeyDownHandler(KeyDownHandler handler);

signals:
    // The text changed: by a store, typing, a paste, a drop or an input-method commit.
    void changed();
    // A mouse button was released over the widget.
    void mouseUp(Qt::MouseButton button, QPoint globalPos);
};

} // namespace trindle::platform
