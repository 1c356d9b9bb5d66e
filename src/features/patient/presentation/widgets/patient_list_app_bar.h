#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace orvanta {

class PatientListFilterState;
class PatientListSearchBar;
class PatientListSortMenuButton;
class PatientListSortState;
class RoundedIconButton;

// The row above the patient cards: the search field (the free width), the order button, the
// reload button and the button that adds a patient.
class PatientListAppBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kReloadTooltip = QStringLiteral("Recharger la liste des patients");
    static inline const QString kAddTooltip = QStringLiteral("Ajouter un nouveau patient");

    PatientListAppBar(std::shared_ptr<PatientListFilterState> filter,
                      std::shared_ptr<PatientListSortState> sort, std::function<void()> onReload,
                      std::function<void()> onAdd, QWidget* parent);

    PatientListSearchBar* searchBar() const { return m_searchBar; }
    PatientListSortMenuButton* sortButton() const { return m_sortButton; }
    RoundedIconButton* reloadButton() const { return m_reloadButton; }
    RoundedIconButton* addButton() const { return m_addButton; }

private:
    PatientListSearchBar* m_searchBar = nullptr;
    PatientListSortMenuButton* m_sortButton = nullptr;
    RoundedIconButton* m_reloadButton = nullptr;
    RoundedIconButton* m_addButton = nullptr;
};

} // namespace orvanta
