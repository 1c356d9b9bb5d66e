/*
 * Builds a styled card from a title row, a content column and a button row, and turns its closing
 * into a value that a coroutine can await. Callers fill the card through addText, addButton and
 * setTitleIcon, then call showAndWait. A button with a result ends the dialog through done, and
 * the finished signal reaches the waiter by way of a separate CardDialogAnswer.
 */
#include "platform/widgets/card_dialog.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace orvanta {

namespace {
constexpr int kCardMinWidthPx = 320;
constexpr int kCardMaxWidthPx = 560;
constexpr int kCardPaddingPx = 24;
} // namespace

CardDialog::CardDialog(QWidget* context, const QString& title)
    : ScrimDialog(context ? context->window() : nullptr)
{
    setObjectName(QStringLiteral("CardDialog"));
    QWidget* cardWidget = card();
    cardWidget->setStyleSheet(QStringLiteral(
        "QWidget#DialogCard { background: white; border-radius: 28px; }"
        "QLabel#DialogTitle { color: #1B1B1F; font-size: 22px; }"
        "QLabel#DialogText { color: #44474F; font-size: 14px; }"
        // Every button keeps a ring's room; the one with the keyboard is ringed (at opening too,
        // the default one), in place of the style's own faint frame. A radius above half the
        // height (37 px) would square the corners.
        "QPushButton { border: 2px solid transparent; outline: none; }"
        "QPushButton[dialogStyle=\"text\"] { background: transparent;"
        " border-radius: 18px; color: #1565A0; font-size: 14px; font-weight: 600;"
        " padding: 8px 12px; }"
        "QPushButton[dialogStyle=\"text\"]:hover { background: rgba(21, 101, 160, 20); }"
        "QPushButton[dialogStyle=\"filled\"] { background: #1565A0;"
        " border-radius: 18px; color: white; font-size: 14px; font-weight: 600;"
        " padding: 8px 16px; }"
        "QPushButton[dialogStyle=\"danger\"] { background: transparent;"
        " border-radius: 18px; color: #D32F2F; font-size: 14px; font-weight: 600;"
        " padding: 8px 12px; }"
        "QPushButton:disabled { color: #9E9E9E; }"
        "QPushButton[dialogStyle=\"text\"]:focus { border-color: #1565A0; }"
        "QPushButton[dialogStyle=\"danger\"]:focus { border-color: #D32F2F; }"
        "QPushButton[dialogStyle=\"filled\"]:focus { border-color: #1B1B1F; }"));

    auto* layout = new QVBoxLayout(cardWidget);
    layout->setContentsMargins(kCardPaddingPx, kCardPaddingPx, kCardPaddingPx, 18);
    layout->setSpacing(16);
    m_titleRow = new QHBoxLayout();
    m_titleRow->setSpacing(8);
    m_title = new QLabel(title, cardWidget);
    // The style sheet above selects the label by this name; under another it would lose its colour
    // and size.
    m_title->setObjectName(QStringLiteral("DialogTitle"));
    m_title->setWordWrap(true);
    m_titleRow->addWidget(m_title, 1);
    layout->addLayout(m_titleRow);
    // The label exists even without a title, so a caller that sets one later through titleLabel()
    // must also show it.
    m_title->setVisible(!title.isEmpty());
    m_content = new QVBoxLayout();
    m_content->setSpacing(12);
    layout->addLayout(m_content, 1);
    m_buttonRow = new QHBoxLayout();
    m_buttonRow->setSpacing(8);
    // The leading stretch keeps the buttons at the right, in the order they are added.
    m_buttonRow->addStretch(1);
    layout->addLayout(m_buttonRow);

    setCentredCard(kCardMinWidthPx, kCardMaxWidthPx);
}

void CardDialog::setTitleIcon(QWidget* icon)
{
    // The card owns the icon from here on. Index 0 puts it before the title, and before an icon
    // set earlier.
    icon->setParent(card());
    m_titleRow->insertWidget(0, icon);
}

QPushButton* CardDialog::addButton(const QString& text, int result, ButtonStyle style)
{
    auto* button = new QPushButton(text, card());
    button->setCursor(Qt::PointingHandCursor);
    // The value must match the style sheet's selectors. It is set before the button is first
    // shown, because changing a property on a polished widget does not restyle it.
    button->setProperty("dialogStyle", style == ButtonStyle::Filled   ? "filled"
                                       : style == ButtonStyle::Danger ? "danger"
                                                                      : "text");
    if (result >= 0) {
        connect(button, &QPushButton::clicked, this, [this, result]() { done(result); });
    }
    m_buttonRow->addWidget(button);
    m_buttons.append(button);
    return button;
}

// Compares the whole text exactly and gives the first match in order of adding, so of two buttons
// with one text the later is not found. Null when none matches.
QPushButton* CardDialog::button(const QString& text) const
{
    for (QPushButton* candidate : m_buttons) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

QLabel* CardDialog::addText(const QString& text, Qt::TextFormat format)
{
    auto* label = new QLabel(card());
    label->setObjectName(QStringLiteral("DialogText"));
    // Set before the text, so that the label does not first guess a format from the text itself.
    label->setTextFormat(format);
    label->setText(text);
    label->setWordWrap(true);
    m_content->addWidget(label);
    return label;
}

QCoro::Task<int> CardDialog::showAndWait()
{
    // The dialog may be deleted while the coroutine is suspended; the guard then reads null and
    // the members are left alone.
    QPointer<CardDialog> dialog(this);
    // Owned by the coroutine and not by the dialog, so it can still answer after the dialog is
    // gone.
    auto answer = std::make_unique<CardDialogAnswer>();
    CardDialogAnswer* relay = answer.get();
    // Both connections have the relay as receiver, so they end with the coroutine, and the
    // dialog's later deletion answers nothing.
    connect(this, &QDialog::finished, relay, &CardDialogAnswer::answered);
    connect(this, &QObject::destroyed, relay, [relay]() {
        // Later, from the event loop: never resume the waiter inside a destructor.
        QTimer::singleShot(0, relay, [relay]() { Q_EMIT relay->answered(QDialog::Rejected); });
    });
    open();
    const int result = co_await qCoro(relay, &CardDialogAnswer::answered);
    if (dialog) {
        dialog->hide();
        // The dialog stays alive until control is back in the event loop, so code still running on
        // its signals does not lose it.
        dialog->deleteLater();
    }
    co_return result;
}

} // namespace orvanta
