/*
 * Builds a dialog card from two fixed parts, a title and a row of buttons, with a slot between
 * them for content supplied later. The constructor lays out the card, setContent fills or replaces
 * the slot, and addButton appends buttons whose click passes their code to done. run then opens
 * the prepared dialog and hands back its result.
 */
#include "src/features/legacy_import/presentation/widgets/legacy_import_dialog.h"

#include "platform/widgets/scrim_dialog.h"
#include "src/app/theme/app_theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

LegacyImportDialog::LegacyImportDialog(QWidget* window, const QString& title, int contentWidthPx)
    : ScrimDialog(window)
{
    setObjectName(QStringLiteral("LegacyImportDialog"));
    QWidget* cardWidget = card();
    // The selectors match object names, so DialogTitle and DialogButton must stay equal to the
    // names set on the label below and in addButton.
    cardWidget->setStyleSheet(
        QStringLiteral("QWidget#DialogCard { background: white; border-radius: 28px; }"
                       "QLabel#DialogTitle { color: %1; font-size: 24px; }"
                       "QPushButton#DialogButton { background: transparent; border: none;"
                       " border-radius: 20px; color: %2; font-size: 14px; font-weight: 600;"
                       " padding: 10px 12px; }"
                       "QPushButton#DialogButton:hover { background: rgba(21, 101, 160, 20); }")
            .arg(AppThemeData::onSurface().name(), AppThemeData::primary().name()));

    auto* titleLabel = new QLabel(title, cardWidget);
    titleLabel->setObjectName(QStringLiteral("DialogTitle"));

    m_buttonRow = new QWidget(cardWidget);
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // The stretch comes first, so buttons added later gather at the far end of the row, in the
    // order of the addButton calls.
    buttons->addStretch(1);

    m_cardLayout = new QVBoxLayout(cardWidget);
    m_cardLayout->setContentsMargins(24, 24, 24, 18);
    m_cardLayout->setSpacing(16);
    m_cardLayout->addWidget(titleLabel);
    m_cardLayout->addWidget(m_buttonRow);
    // The left and right margins of 24 use up 48 pixels: content 400 wide needs a card 448 wide.
    // Change the margins and this sum together.
    const int cardWidthPx = contentWidthPx + 48;
    cardWidget->setFixedWidth(cardWidthPx);
    // As tall as its content needs at the card's width.
    setCentredCard(cardWidthPx, cardWidthPx);
}

void LegacyImportDialog::setContent(QWidget* content)
{
    if (m_content) {
        m_cardLayout->removeWidget(m_content);
        // Deletion waits for the event loop, so the old content may be replaced from within one of
        // its own signal handlers.
        m_content->deleteLater();
    }
    m_content = content;
    content->setParent(card());
    // Index 1 is the slot between the title at 0 and the button row; the stretch of 1 gives the
    // content the spare height.
    m_cardLayout->insertWidget(1, content, 1);
}

QPushButton* LegacyImportDialog::addButton(const QString& label, int resultCode)
{
    auto* button = new QPushButton(label, m_buttonRow);
    button->setObjectName(QStringLiteral("DialogButton"));
    button->setCursor(Qt::PointingHandCursor);
    m_buttonRow->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, resultCode]() { done(resultCode); });
    return button;
}

QCoro::Task<int> LegacyImportDialog::run(LegacyImportDialog* dialog)
{
    return ScrimDialog::openAndAwait(dialog);
}

} // namespace orvanta
