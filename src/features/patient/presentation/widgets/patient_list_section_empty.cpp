/*
 * Builds the view for a patient list with nothing to show: an icon above a line of text, held in
 * the vertical middle by equal stretches before and after them. The constructor does all the work,
 * and the icon is requested for the device pixel ratio at that moment.
 */
#include "src/features/patient/presentation/widgets/patient_list_section_empty.h"

#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

PatientListSectionEmpty::PatientListSectionEmpty(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PatientListSectionEmpty"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("person_search"), 56,
                                          AppThemeData::outline(), devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    auto* text = new QLabel(kText, this);
    text->setObjectName(QStringLiteral("PatientListEmptyText"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch(1);
}

} // namespace orvanta
