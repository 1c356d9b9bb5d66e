/*
 * Builds a notice with a title, a wrapped sentence and a single button. Everything is set up in
 * the constructor, and the scrim, the keys and the placing are left to the base class. The class
 * itself navigates nowhere: closing it only ends the dialog with the accepted result.
 */
#include "src/features/api_server/presentation/widgets/patient_deleted_dialog.h"

#include "src/app/theme/app_theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

PatientDeletedDialog::PatientDeletedDialog(QWidget* window)
    : ScrimDialog(window)
{
    setObjectName(QStringLiteral("PatientDeletedDialog"));
    // A click outside does nothing; Escape, the mouse's back button and Alt+Left press "Fermer".
    setDismissible(false);
    QWidget* cardWidget = card();
    cardWidget->setStyleSheet(
        QStringLiteral("QWidget#DialogCard { background: white; border-radius: 28px; }"
                       "QLabel { background: transparent; }"
                       "QLabel#DialogTitle { color: %1; font-size: 24px; }"
                       "QLabel#DialogText { color: #44474F; font-size: 14px; }"
                       "QPushButton { background: transparent; border: none; border-radius: 20px;"
                       " color: %2; font-size: 14px; font-weight: 600; padding: 10px 12px; }"
                       "QPushButton:hover { background: rgba(21, 101, 160, 20); }")
            .arg(AppThemeData::onSurface().name(), AppThemeData::primary().name()));
    auto* title = new QLabel(QStringLiteral("Patient supprimé"), cardWidget);
    title->setObjectName(QStringLiteral("DialogTitle"));
    auto* text = new QLabel(QStringLiteral("Ce patient a été supprimé. Vous allez être redirigé "
                                           "vers la liste des patients."),
                            cardWidget);
    text->setObjectName(QStringLiteral("DialogText"));
    // Wrapping makes the label's height depend on its width, so the card's height can only be
    // settled once its width is known.
    text->setWordWrap(true);
    m_closeButton = new QPushButton(QStringLiteral("Fermer"), cardWidget);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // The one button serves as both cancel and default button. Escape therefore presses it and
    // ends in accept(), not reject(), so the dialog's result does not tell which way it was
    // closed.
    setCancelButton(m_closeButton);
    setDefaultButton(m_closeButton);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    // Passing the card to the constructor installs this as the card's layout, which has to be
    // filled before the card is measured below.
    auto* layout = new QVBoxLayout(cardWidget);
    layout->setContentsMargins(24, 24, 24, 18);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addLayout(buttons);
    // As tall as the wrapped text needs at the card's own width.
    setCentredCard(400, 560);
}

} // namespace orvanta
