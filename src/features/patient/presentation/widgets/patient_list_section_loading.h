#pragma once

#include <QWidget>

namespace orvanta {

// A progress ring above "Chargement de la liste des patients...", centred.
class PatientListSectionLoading : public QWidget {
    Q_OBJECT
public:
    static inline const QString kText = QStringLiteral("Chargement de la liste des patients...");

    explicit PatientListSectionLoading(QWidget* parent);
};

} // namespace orvanta
