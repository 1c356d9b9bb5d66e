/*
 * Opens a popup menu of sort orders from a tool button. Each opening builds a new menu whose check
 * mark comes from the shared sort state, so a change made elsewhere shows up the next time.
 * Choosing an entry writes the option back to that state; the button keeps no copy of it.
 */
#include "src/features/patient/presentation/widgets/patient_list_sort_menu_button.h"

#include "platform/widgets/material_icons.h"
#include "src/core/presentation/rounded_icon_button.h"
#include "src/features/patient/presentation/state/patient_list_sort_state.h"

#include <QActionGroup>
#include <QMenu>

namespace orvanta {

PatientListSortMenuButton::PatientListSortMenuButton(std::shared_ptr<PatientListSortState> sort,
                                                     QWidget* parent)
    : QToolButton(parent)
    , m_sort(std::move(sort))
{
    setObjectName(QStringLiteral("PatientListSortMenuButton"));
    setToolTip(kTooltip);
    setFixedSize(kSizePx, kSizePx);
    setCursor(Qt::PointingHandCursor);
    setIcon(MaterialIcons::icon(QStringLiteral("sort"), 24, RoundedIconButton::iconColor()));
    setIconSize(QSize(24, 24));
    setStyleSheet(QStringLiteral("QToolButton { background: #F1F4FA; border: none;"
                                 " border-radius: 12px; }"
                                 " QToolButton:hover { background: #E3E8F1; }"));
    connect(this, &QToolButton::clicked, this, &PatientListSortMenuButton::openMenu);
}

void PatientListSortMenuButton::openMenu()
{
    // The earlier menu is closed before m_menu is overwritten, so two menus are not left open
    // together.
    if (m_menu) {
        m_menu->close();
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PatientListSortMenu"));
    // Deleting the menu on close also clears the QPointer m_menu, which is how menu() becomes null
    // again. Without it, closed menus would pile up as children of the button.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: white; border: 1px solid #E1E3EA; border-radius: 8px;"
                       " padding: 6px 0; }"
                       " QMenu::item { min-height: %1px; padding: 0 24px 0 12px; color: #1B1B1F; }"
                       " QMenu::item:selected { background: #E8F0F8; }"
                       " QMenu::indicator { width: 20px; height: 20px; padding-left: 10px; }")
            .arg(kEntryHeightPx));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    const PatientListSortOption current = m_sort->state();
    QAction* active = nullptr;
    for (PatientListSortOption option : allPatientListSortOptions()) {
        QAction* entry = menu->addAction(labelFor(option));
        entry->setCheckable(true);
        entry->setChecked(option == current);
        entry->setData(static_cast<int>(option));
        group->addAction(entry);
        if (option == current) {
            active = entry;
        }
        // An entry that is already checked still emits triggered when chosen, so the comparison
        // keeps the same order from being written again.
        connect(entry, &QAction::triggered, this, [sort = m_sort, option]() {
            if (sort->state() != option) {
                sort->setState(option);
            }
        });
    }
    menu->setActiveAction(active);
    m_menu = menu;
    // The point is the button's lower left corner, (0, 40) in its own coordinates. Passing the
    // active entry places that entry there instead of the menu's top edge. Unlike exec, popup
    // returns at once, so menuOpened is emitted while the menu is open.
    menu->popup(mapToGlobal(QPoint(0, height())), active);
    Q_EMIT menuOpened(menu);
}

} // namespace orvanta
