#include "src/features/home/presentation/pages/home_page.h"

#include "platform/widgets/focus_ring.h"
#include "src/features/home/presentation/widgets/home_app_bar.h"
#include "src/features/home/presentation/widgets/info_bottom_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_app_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_search_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state_layout.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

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

void HomePage::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // The keyboard went elsewhere: what was typed for the search is not for that place.
    QLineEdit* field = m_patientList->layoutView()->appBar()->searchBar()->field();
    if (QApplication::focusWidget() != field) {
        m_typedBeforeField.clear();
    }
}

void HomePage::keyPressEvent(QKeyEvent* event)
{
    // While the list loads, the page holds the keyboard for the search field that is not shown
    // yet: the letters typed are kept for it.
    const Qt::KeyboardModifiers commands =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString text = event->text();
    const bool printable = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(),
                                                          [](QChar c) { return c.isPrint(); });
    if (!commands && printable) {
        m_typedBeforeField += text;
        event->accept();
        return;
    }
    if (!commands && event->key() == Qt::Key_Backspace && !m_typedBeforeField.isEmpty()) {
        m_typedBeforeField.chop(1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool HomePage::eventFilter(QObject* watched, QEvent* event)
{
    QLineEdit* field = m_patientList->layoutView()->appBar()->searchBar()->field();
    if (watched == field && event->type() == QEvent::Show && window()->focusWidget() == this &&
        field->isEnabled()) {
        // The page held the keyboard while the list was loading: the field takes it now, with
        // what was typed meanwhile.
        const QString typed = std::exchange(m_typedBeforeField, QString());
        field->setFocus(Qt::OtherFocusReason);
        if (!typed.isEmpty()) {
            field->insert(typed);
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvanta
