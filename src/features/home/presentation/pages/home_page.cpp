#include "src/features/home/presentation/pages/home_page.h"

#include "platform/widgets/focus_ring.h"
#include "src/features/home/presentation/widgets/home_app_bar.h"
#include "src/features/home/presentation/widgets/info_bottom_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_app_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_search_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state_layout.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {

HomePage::HomePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HomePage"));
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_appBar = new HomeAppBar(this);
    layout->addWidget(m_appBar);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("HomeBody"));
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(kBodyMarginPx, kBodyMarginPx, kBodyMarginPx, 0);
    m_patientList = new PatientListSectionState(m_body);
    bodyLayout->addWidget(m_patientList);
    layout->addWidget(m_body, 1);

    m_bottomBar = new InfoBottomBar(this);
    layout->addWidget(m_bottomBar);

    showFocusRingIn(this);
    // The field shows once the list has loaded, after the page took the keyboard.
    m_patientList->layoutView()->appBar()->searchBar()->field()->installEventFilter(this);
}

void HomePage::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Typing right away searches, as it does after a click in the field.
    QLineEdit* field = m_patientList->layoutView()->appBar()->searchBar()->field();
    if (field->isVisible() && field->isEnabled()) {
        field->setFocus(event->reason());
    }
}

bool HomePage::eventFilter(QObject* watched, QEvent* event)
{
    QLineEdit* field = m_patientList->layoutView()->appBar()->searchBar()->field();
    if (watched == field && event->type() == QEvent::Show && window()->focusWidget() == this &&
        field->isEnabled()) {
        // The page held the keyboard while the list was loading: the field takes it now.
        field->setFocus(Qt::OtherFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvanta
