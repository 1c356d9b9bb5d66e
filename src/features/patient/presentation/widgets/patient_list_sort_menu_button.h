#pragma once

#include "src/features/patient/presentation/state/patient_list_sort_option.h"

#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <memory>

namespace orvanta {

class PatientListSortState;

// A 40 x 40 sort button ("Modifier l'ordre de tri des patients") whose menu lists the orders,
// the current one checked; choosing one writes it into the sort state.
class PatientListSortMenuButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kSizePx = 40;
    static constexpr int kEntryHeightPx = 48;
    static inline const QString kTooltip = QStringLiteral("Modifier l'ordre de tri des patients");

    PatientListSortMenuButton(std::shared_ptr<PatientListSortState> sort, QWidget* parent);

    // The menu while it is open, else null.
    QMenu* menu() const { return m_menu; }
    void openMenu();

Q_SIGNALS:
    void menuOpened(QMenu* menu);

private:
    std::shared_ptr<PatientListSortState> m_sort;
    QPointer<QMenu> m_menu;
};

} // namespace orvanta
