/*
 * Builds a card showing one patient name in bold over a single closing button. The outer layout
 * stretches the card to the dialog's size less the margin, and the name takes the height the
 * button leaves. The button accepts the dialog and is also its default button, so the keyboard can
 * close it.
 */
#include "src/features/patient/presentation/dialogs/patient_name_dialog.h"

#include "platform/widgets/wrapping_label.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/patient/presentation/dialogs/patient_dialog_style.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

PatientNameDialog::PatientNameDialog(QWidget* host, const QString& name)
    : ScrimDialog(host)
{
    setObjectName(QStringLiteral("PatientNameDialog"));
    QWidget* cardWidget = card();
    cardWidget->setStyleSheet(PatientDialogStyle::cardStyleSheet());

    m_name = new FittedText(name, cardWidget);
    m_name->setObjectName(QStringLiteral("PatientNameText"));
    QFont font = m_name->font();
    font.setWeight(QFont::Bold);
    m_name->setFont(font);
    // The text colour goes through a copy of the palette, so the label's other colour roles stay
    // as they were.
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::WindowText, AppThemeData::onSurface());
    m_name->setPalette(palette);

    m_close =
        PatientDialogStyle::textButton(QStringLiteral("Fermer"), cardWidget, "DialogCloseButton");
    connect(m_close, &QPushButton::clicked, this, &PatientNameDialog::accept);
    setDefaultButton(m_close);

    auto* cardLayout = new QVBoxLayout(cardWidget);
    cardLayout->setContentsMargins(24, 24, 24, 18);
    cardLayout->setSpacing(12);
    // Stretch 1 against 0 for the button gives the name all the spare height.
    cardLayout->addWidget(m_name, 1);
    cardLayout->addWidget(m_close, 0, Qt::AlignRight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kMarginPx, kMarginPx, kMarginPx, kMarginPx);
    outer->addWidget(cardWidget);
}

} // namespace orvanta
