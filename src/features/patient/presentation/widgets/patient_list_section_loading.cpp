/*
 * Builds the waiting view: a progress ring above a line of text, held in the vertical middle by
 * equal stretches. The constructor does all the work, and both children have this widget as
 * parent, which deletes them with it.
 */
#include "src/features/patient/presentation/widgets/patient_list_section_loading.h"

#include "src/app/theme/app_theme_data.h"
#include "src/features/auth/presentation/widgets/progress_ring.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

PatientListSectionLoading::PatientListSectionLoading(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PatientListSectionLoading"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(new ProgressRing(36, 4, AppThemeData::primary(), this), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto* text = new QLabel(kText, this);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch(1);
}

} // namespace orvanta
