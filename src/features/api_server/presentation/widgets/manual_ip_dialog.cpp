/*
 * Builds a card with one address field, a cancel button and a verify button, and keeps the buttons
 * in step with the typed text and a checking flag. Typing and setChecking() both lead to render(),
 * which works out the whole look from those two inputs. Verifying only emits a signal with the
 * text: the class neither checks the address nor sets the flag itself, so its user has to call
 * setChecking() before and after the check.
 */
#include "src/features/api_server/presentation/widgets/manual_ip_dialog.h"

#include "src/app/theme/app_theme_data.h"
#include "src/features/api_server/presentation/widgets/circular_progress_indicator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace orvanta {

namespace {
constexpr int kCardWidthPx = 400;
} // namespace

ManualIpDialog::ManualIpDialog(QWidget* page)
    : ScrimDialog(page)
{
    setObjectName(QStringLiteral("ManualIpDialog"));

    QWidget* cardWidget = card();
    cardWidget->setFixedWidth(kCardWidthPx);
    // The two-argument arg() fills both markers in one pass; %2 occurs twice, so the field label
    // and the buttons share the primary colour.
    cardWidget->setStyleSheet(
        QStringLiteral(
            "QWidget#DialogCard { background: white; border-radius: 28px; }"
            "QLabel#DialogTitle { color: %1; font-size: 24px; }"
            "QLabel#FieldLabel { color: %2; font-size: 12px; }"
            "QPushButton { background: transparent; border: none; border-radius: 20px;"
            " color: %2; font-size: 14px; font-weight: 600; padding: 10px 12px; min-width: 64px; }"
            "QPushButton:hover { background: rgba(21, 101, 160, 20); }"
            "QPushButton:pressed { background: rgba(21, 101, 160, 31); }"
            "QPushButton:disabled { color: rgba(27, 27, 31, 97); background: transparent; }")
            .arg(AppThemeData::onSurface().name(), AppThemeData::primary().name()));

    auto* title = new QLabel(kTitle, cardWidget);
    title->setObjectName(QStringLiteral("DialogTitle"));
    auto* fieldLabel = new QLabel(kFieldLabel, cardWidget);
    fieldLabel->setObjectName(QStringLiteral("FieldLabel"));
    m_field = new QLineEdit(cardWidget);
    m_field->setObjectName(QStringLiteral("ManualIpField"));
    m_field->setAccessibleName(kFieldLabel);
    fieldLabel->setBuddy(m_field);

    m_cancelButton = new QPushButton(QStringLiteral("Annuler"), cardWidget);
    m_cancelButton->setObjectName(QStringLiteral("ManualIpCancelButton"));
    m_verifyButton = new QPushButton(QStringLiteral("Vérifier"), cardWidget);
    m_verifyButton->setObjectName(QStringLiteral("ManualIpVerifyButton"));
    for (QPushButton* button : {m_cancelButton, m_verifyButton}) {
        button->setCursor(Qt::PointingHandCursor);
    }
    // Enter in the field checks the address (while there is one to check).
    setDefaultButton(m_verifyButton);
    m_verifyButton->setMinimumWidth(96);
    // The label gives way to a small ring while the check runs.
    m_verifyProgress =
        new CircularProgressIndicator(16, AppThemeData::primary(), m_verifyButton, 2.0);
    // The layout belongs to the button itself, so the ring stays centred in it whatever size the
    // button takes.
    auto* verifyLayout = new QHBoxLayout(m_verifyButton);
    verifyLayout->setContentsMargins(0, 0, 0, 0);
    verifyLayout->addWidget(m_verifyProgress, 0, Qt::AlignCenter);

    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_verifyButton, &QPushButton::clicked, this, &ManualIpDialog::requestVerify);
    // textChanged also fires when the text is set from code, unlike textEdited, so the verify
    // button is right for text put in through field() too.
    connect(m_field, &QLineEdit::textChanged, this, &ManualIpDialog::render);

    // Made without a parent, because addLayout() below hands it to the card's layout.
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_verifyButton);

    auto* cardLayout = new QVBoxLayout(cardWidget);
    cardLayout->setContentsMargins(24, 24, 24, 18);
    cardLayout->setSpacing(6);
    cardLayout->addWidget(title);
    cardLayout->addSpacing(14);
    cardLayout->addWidget(fieldLabel);
    cardLayout->addWidget(m_field);
    cardLayout->addSpacing(18);
    cardLayout->addLayout(buttons);

    // As tall as its content needs at the card's width.
    setCentredCard(kCardWidthPx, kCardWidthPx);

    // Puts the new dialog in its idle state: the ring is hidden, and the verify button is disabled
    // as the field is still empty. Without this call the ring would appear together with the
    // dialog.
    render();
}

void ManualIpDialog::setChecking(bool checking)
{
    m_checking = checking;
    render();
}

// Tests the same conditions that enable the button, so no signal leaves with an empty text or
// during a check, however this is reached. Only emptiness counts: a single space is emitted as
// typed.
void ManualIpDialog::requestVerify()
{
    if (m_checking || m_field->text().isEmpty()) {
        return;
    }
    Q_EMIT verifyRequested(m_field->text());
}

// Sets every dependent property on each call instead of tracking changes, so it can be called
// repeatedly and in any order once the widgets exist. With text typed, setChecking(true) disables
// both buttons, blanks the label and shows the ring; setChecking(false) brings all of it back. An
// edit made during a check runs this again but leaves the verify button disabled.
void ManualIpDialog::render()
{
    m_cancelButton->setEnabled(!m_checking);
    m_verifyButton->setEnabled(!m_checking && !m_field->text().isEmpty());
    m_verifyButton->setText(m_checking ? QString() : QStringLiteral("Vérifier"));
    m_verifyProgress->setVisible(m_checking);
}

void ManualIpDialog::showEvent(QShowEvent* event)
{
    ScrimDialog::showEvent(event);
    // Comes after the base class has handled the event, so that a focus change made there does not
    // win over the field.
    m_field->setFocus(Qt::OtherFocusReason);
}

} // namespace orvanta
