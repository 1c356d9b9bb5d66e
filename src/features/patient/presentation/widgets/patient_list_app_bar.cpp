/*
 * Builds the row of controls above the patient cards and hands each one what it works with: the
 * filter state to the search field, the sort state to the order button, and the reload and add
 * callbacks to the icon buttons. The shared pointers and callbacks are moved into these children,
 * so the bar itself keeps only raw pointers to its child widgets.
 */
#include "src/features/patient/presentation/widgets/patient_list_app_bar.h"

#include "src/core/presentation/rounded_icon_button.h"
#include "src/features/patient/presentation/widgets/patient_list_search_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_sort_menu_button.h"

#include <QHBoxLayout>

namespace orvanta {

PatientListAppBar::PatientListAppBar(std::shared_ptr<PatientListFilterState> filter,
                                     std::shared_ptr<PatientListSortState> sort,
                                     std::function<void()> onReload, std::function<void()> onAdd,
                                     QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PatientListAppBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_searchBar = new PatientListSearchBar(std::move(filter), this);
    m_sortButton = new PatientListSortMenuButton(std::move(sort), this);
    m_reloadButton =
        new RoundedIconButton(QStringLiteral("refresh"), kReloadTooltip, std::move(onReload), this);
    m_reloadButton->setObjectName(QStringLiteral("PatientListReloadButton"));
    m_addButton =
        new RoundedIconButton(QStringLiteral("person_add"), kAddTooltip, std::move(onAdd), this);
    m_addButton->setObjectName(QStringLiteral("PatientListAddButton"));
    // Stretch 1 against the buttons' default of 0 sends the spare width to the search field.
    layout->addWidget(m_searchBar, 1);
    layout->addWidget(m_sortButton);
    layout->addWidget(m_reloadButton);
    layout->addWidget(m_addButton);
}

} // namespace orvanta
