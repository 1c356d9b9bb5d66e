/*
 * Shows a failed load as an icon, a message and a retry button, held in the vertical middle by two
 * equal stretches. The message stays empty until setError() turns an exception into text through
 * ErrorDisplayHelper, and a later call replaces that text. A click on the button runs the callback
 * given at construction; the widget itself neither reloads nor hides.
 */
#include "src/features/patient/presentation/widgets/patient_list_section_error.h"

#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/error_display_helper.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

PatientListSectionError::PatientListSectionError(std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PatientListSectionError"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("error_outline"), 48,
                                          AppThemeData::error(), devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("PatientListErrorMessage"));
    // Plain text shows markup characters in a message literally, where QLabel's default would
    // detect and render rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_message);
    layout->addSpacing(16);
    m_retry = new QPushButton(kRetryLabel, this);
    m_retry->setObjectName(QStringLiteral("PatientListRetryButton"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 20px; padding: 10px 24px; font-weight: 600; }")
            .arg(AppThemeData::primary().name()));
    // The lambda owns the callback for as long as the connection lives. An empty callback makes
    // the click do nothing, since calling an empty std::function would throw.
    connect(m_retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)]() {
        if (onRetry) {
            onRetry();
        }
    });
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void PatientListSectionError::setError(std::exception_ptr error)
{
    m_message->setText(ErrorDisplayHelper::getErrorMessage(error));
}

} // namespace orvanta
