#pragma once

#include <QWidget>

namespace orvanta {

// An icon and the centred text "Aucun patient n'a été trouvé".
class PatientListSectionEmpty : public QWidget {
    Q_OBJECT
public:
    static inline const QString kText = QStringLiteral("Aucun patient n'a été trouvé");

    explicit PatientListSectionEmpty(QWidget* parent);
};

} // namespace orvanta
