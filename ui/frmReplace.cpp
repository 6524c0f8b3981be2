#include "ui/frmReplace.h"

#include "engine/replace_utf8.h"
#include "engine/text_engine.h"
#include "pane/exact_text_edit.h"
#include "pane/japanese_font.h"
#include "platform/dialog_role.h"
#include "platform/program_closing.h"
#include "platform/twips.h"
#include "platform/wait_cursor.h"
#include "ui/access_key_button.h"
#include "ui/bytes_or_text.h"
#include "ui/control_table.h"
#include "ui/replace_host.h"
#include "ui/replace_layout.h"
#include "ui/store_result.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <optional>
#include <utility>

namespace trindle::ui {

namespace {

const QString kFindNextCaption = QStringLiteral("次を検索(&R)");
const QString kSearchAfterResetCaption = QStringLiteral("検索(&R)");
const QString kNotFoundMessage = QStringLiteral("検索文字はありませんでした");
const QString kNothingToReplaceMessage = QStringLiteral("置き換え文字はありませんでした");
const QString kErrorMessage = QStringLiteral("検索置き換え中にエラーしました");
const QString kFindTooLongMessage = QStringLiteral("最長60000文字以下までです");
const QString kReplacementTooLongMessage = QStringLiteral("60000文字以下までです");

QRect PixelRect(const ReplaceControl& control) {
    return {platform::TwipsToPixels(control.left), platform::TwipsToPixels(control.top),
            platform::TwipsToPixels(control.width), platform::TwipsToPixels(control.height)};
}

void SetCaption(QWidget* widget, const QString& caption) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(caption);
}

} // namespace

frmReplace::frmReplace(app::AppState& state, platform::MessageBoxes& messages, ReplaceHost& host,
                       QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      state_(state), messages_(messages), host_(host) {
    platform::ReportAsDialog(*this);
    // Closing destroys the dialog; the next opening builds a new one from the layout.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("検索・置き換え"));
    setFont(platform::GothicFont(9));
    setFixedSize(platform::TwipsToPixels(kReplaceClientWidthTwips),
                 platform::TwipsToPixels(kReplaceClientHeightTwips));
    BuildControls();
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    text1_->setFocus(Qt::OtherFocusReason);
    FormLoad();
}

void frmReplace::BuildControls() {
    BuildControlTable(
        kReplaceControls, [this](const ReplaceControl& control) { return NewControl(control); },
        [](const ReplaceControl& control, QWidget& widget) -> std::optional<int> {
            widget.setGeometry(PixelRect(control));
            widget.setEnabled(control.enabled);
            if (widget.focusPolicy() == Qt::NoFocus)
                return std::nullopt;
            return control.tabIndex;
        });
    command1_ = findChild<QPushButton*>(QStringLiteral("Command1"));
    command2_ = findChild<QPushButton*>(QStringLiteral("Command2"));
    command3_ = findChild<QPushButton*>(QStringLiteral("Command3"));
    findChild<QLabel*>(QStringLiteral("Label1"))->setBuddy(text1_);
    findChild<QLabel*>(QStringLiteral("Label2"))->setBuddy(text2_);
    NameTheBoxes();

    OnSignal(command1_, &QPushButton::clicked, this, [this] { Command1Click(); });
    OnSignal(command2_, &QPushButton::clicked, this, [this] { Command2Click(); });
    OnSignal(command3_, &QPushButton::clicked, this, [this] { Command3Click(); });
    OnSignal(check1_, &QCheckBox::clicked, this, [this] { Check1Click(); });
    OnSignal(text1_, &platform::ExactTextEdit::changed, this, [this] { Text1Change(); });
    OnSignal(text2_, &platform::ExactTextEdit::changed, this, [this] { Text2Change(); });
}

QWidget* frmReplace::NewControl(const ReplaceControl& control) {
    const QString caption = control.caption.toString();
    switch (control.kind) {
    case ReplaceControlKind::Label: {
        auto* label = new QLabel(caption, this);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case ReplaceControlKind::FindBox:
    case ReplaceControlKind::ReplacementBox: {
        auto* box = new platform::ExactTextEdit(this);
        box->setFont(platform::InstalledFamily(platform::PGothicFont(9)));
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        (control.kind == ReplaceControlKind::FindBox ? text1_ : text2_) = box;
        return box;
    }
    case ReplaceControlKind::CaseBox:
        check1_ = new AccessKeyCheckBox(caption, this);
        return check1_;
    case ReplaceControlKind::Button: {
        auto* button = new AccessKeyPushButton(caption, this);
        // No default button: Enter clicks nothing unless a button has the focus.
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    }
    }
    Q_UNREACHABLE();
}

// Always on top comes with the window flags; the rest of the load handler is state.
void frmReplace::FormLoad() {
    state_.MatchCase = true;
    host_.SetFileMenuEnabled(false);
}

void frmReplace::FormQueryUnload() { host_.SetFileMenuEnabled(true); }

void frmReplace::FormUnload() {
    state_.SearchMode = false;
    state_.FoundPos = 0;
    state_.FindNextArmed = false;
    state_.LockedText.clear();
}

void frmReplace::closeEvent(QCloseEvent* event) {
    // Every way of closing comes here once: cancel, the close box, the main button, the main window.
    if (!unloaded_) {
        unloaded_ = true;
        FormQueryUnload();
        FormUnload();
        emit unloaded();
    }
    event->accept();
}

void frmReplace::EnableReplacementBox() { text2_->setEnabled(true); }

void frmReplace::ApplySearchShape() {
    using What = SearchShapeStep::What;
    for (const SearchShapeStep& step : kSearchShape) {
        QWidget* widget = step.control.isEmpty() ? this : findChild<QWidget*>(step.control.toString());
        switch (step.what) {
        case What::Caption:
            SetCaption(widget, step.caption.toString());
            break;
        case What::Top:
            widget->move(widget->x(), platform::TwipsToPixels(step.twips));
            break;
        case What::Disable:
            widget->setEnabled(false);
            break;
        case What::ClientHeight:
            // The top-left corner stays where it is.
            setFixedSize(width(), platform::TwipsToPixels(step.twips));
            break;
        }
    }
    HideWhatLiesOutside();
    NameTheBoxes(); // the find box's label now reads "検索文字"
}

// The controls that the shape moved below the client area can be neither seen nor reached, but a
// control out of sight still counts as showing to a screen reader. Hidden, they leave the
// accessibility tree's showing controls too; they keep their places and the replacement box its text.
void frmReplace::HideWhatLiesOutside() {
    const QRect client(QPoint(0, 0), minimumSize()); // the fixed size, whatever the window manager did yet
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!client.intersects(control->geometry()))
            control->hide();
    }
}

// A screen reader calls each box by the label above it, and follows the label when its caption
// changes with the search shape.
void frmReplace::NameTheBoxes() {
    for (const auto& [label, box] : {std::pair{u"Label1", text1_}, std::pair{u"Label2", text2_}})
        box->setAccessibleName(findChild<QLabel*>(QString::fromUtf16(label))->text());
}

void frmReplace::PreFillFromUpperSelection() {
    platform::ExactTextEdit& upper = host_.UpperPane();
    if (upper.SelLength() != 0)
        text1_->StoreText(upper.SelText()); // runs the find box's change rule
}

void frmReplace::Command1Click() {
    if (text1_->IsEmpty())
        return;
    // A message box waits in a nested event loop; should the main window close the dialog meanwhile,
    // nothing of it may be touched afterwards.
    const QPointer<frmReplace> self(this);
    bool closeDialog = false;
    try {
        closeDialog = RunMainButton();
    } catch (const platform::ProgramClosing&) {
        throw;
    } catch (...) {
        try {
            messages_.Warning(kErrorMessage);
        } catch (const platform::ProgramClosing&) {
            throw;
        } catch (...) {
        }
        closeDialog = true;
    }
    if (closeDialog && self && !unloaded_)
        close(); // the last step: the dialog is deleted once control returns to the event loop
}

bool frmReplace::RunMainButton() {
    using engine::CompareMode;
    const auto mode = [this] { return state_.MatchCase ? CompareMode::Exact : CompareMode::IgnoreCase; };
    const QString find = text1_->Text();
    const qint32 findLength = qint32(find.size());

    if (state_.FindNextArmed || state_.SearchMode) {
        qint32 start = 1;
        if (state_.FindNextArmed) {
            start = state_.FoundPos + 1;
        } else if (!host_.MainWindowIsNormal()) {
            return false; // a first search waits for the main window's normal state
        }
        // In search mode the lock holds the upper pane at LockedText, so the search reads that copy
        // instead of converting the whole pane at every click.
        const QString& upper = state_.LockedText;
        const qint32 position = [&] {
            const platform::WaitCursorScope wait(host_.WorkCursor());
            return engine::FindFrom(upper, find, start, mode());
        }();
        if (position == 0) {
            messages_.Information(kNotFoundMessage);
            return true;
        }
        SelectMatch(position, findLength);
        return !ApplyRoomRule(upper.size(), findLength);
    }

    // The wait cursor covers the reading, the replace and the store; the message shows without it.
    std::optional<platform::WaitCursorScope> wait(std::in_place, host_.WorkCursor());
    // Only an exact replace of texts without a lone surrogate has the bytes' way.
    std::optional<engine::Utf8FindReplace> texts;
    if (mode() == CompareMode::Exact)
        texts = engine::Utf8FindReplace::Of(find, text2_->Text());
    BytesOrText(
        host_.UpperPane(), texts.has_value(),
        [&](const platform::PaneUtf8& upper) {
            ReplaceOnUpperBytes(upper, *texts, wait);
            return true;
        },
        [&] {
            QString upper = host_.UpperPane().Text();
            if (engine::FindFrom(upper, find, 1, mode()) == 0) {
                wait.reset();
                messages_.Information(kNothingToReplaceMessage);
                return;
            }
            QString result = engine::ReplaceEvery(upper, find, text2_->Text(), mode());
            // The upper text read out goes before the store, the step that needs the most memory.
            upper = QString();
            StoreResult(host_.LowerPane(), std::move(result));
        });
    return true;
}

// An exact replace on the upper pane's own bytes, which gives what it gives on the text.
void frmReplace::ReplaceOnUpperBytes(const platform::PaneUtf8& upper, const engine::Utf8FindReplace& texts,
                                     std::optional<platform::WaitCursorScope>& wait) {
    // An occurrence may run over a display break: a pane whose long lines are cut into rows gives its
    // bytes without the breaks.
    platform::PaneUtf8::Whole whole = upper.Joined();
    if (!engine::OccursInUtf8(whole.bytes, texts)) {
        whole = {};
        wait.reset();
        messages_.Information(kNothingToReplaceMessage);
        return;
    }
    engine::Utf8Replacement result = engine::ReplaceEveryUtf8(whole.bytes, texts);
    // Freed before the store, the step that needs the most memory.
    whole = {};
    host_.LowerPane().StoreUtf8(upper.Replaced(std::move(result.bytes), result.addedUnits));
}

void frmReplace::SelectMatch(qint32 position, qint32 findLength) {
    host_.FocusUpperPane();
    state_.FoundPos = position;
    host_.UpperPane().SetSelection(position - 1, findLength);
}

// True when the text after the match leaves room for one more occurrence and a unit to spare; the
// search stays armed then. An occurrence that ends exactly at the end of the text is never offered.
bool frmReplace::ApplyRoomRule(qint64 textLength, qint32 findLength) {
    if (textLength - state_.FoundPos - findLength >= findLength) {
        command1_->setText(kFindNextCaption);
        state_.FindNextArmed = true;
        return true;
    }
    return false;
}

void frmReplace::Command2Click() {
    if (state_.SearchMode) {
        command1_->setText(kSearchAfterResetCaption);
        state_.FoundPos = 0;
        state_.FindNextArmed = false;
        text1_->setEnabled(true);
        check1_->setEnabled(true);
    }
    text1_->StoreText(QStringView());
    text2_->StoreText(QStringView());
}

void frmReplace::Command3Click() { close(); }

void frmReplace::Check1Click() { state_.MatchCase = !check1_->isChecked(); }

// Too long a text is emptied, never cut short; the store runs this rule again, which then finds the
// box empty and disables both buttons.
void frmReplace::Text1Change() {
    if (text1_->TextLength() > kMaxBoxLength) {
        const QPointer<frmReplace> self(this);
        messages_.Information(kFindTooLongMessage);
        if (self) // the main window may have closed the dialog while the box waited
            text1_->StoreText(QStringView());
        return;
    }
    const bool hasText = !text1_->IsEmpty();
    command1_->setEnabled(hasText);
    command2_->setEnabled(hasText);
}

void frmReplace::Text2Change() {
    if (text2_->TextLength() > kMaxBoxLength) {
        const QPointer<frmReplace> self(this);
        messages_.Information(kReplacementTooLongMessage);
        if (self)
            text2_->StoreText(QStringView());
    }
}

} // namespace trindle::ui
