#pragma once

#include "platform/state/state_notifier.h"

#include <QWidget>

#include <memory>

class QAction;
class QLineEdit;

namespace orvanta {

class PatientListFilterState;

// The search field of the patient list: hint "Rechercher un patient...", a search sign at the
// start and a clear button at the end. It starts with the current search text and writes every
// change of its text into the search state at once, as typed.
class PatientListSearchBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kHint = QStringLiteral("Rechercher un patient...");

    PatientListSearchBar(std::shared_ptr<PatientListFilterState> filter, QWidget* parent);

    QLineEdit* field() const { return m_field; }
    QAction* clearAction() const { return m_clear; }

private:
    std::shared_ptr<PatientListFilterState> m_filter;
    QLineEdit* m_field = nullptr;
    QAction* m_clear = nullptr;
};

} // namespace orvanta
