#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"

#include <QWidget>

namespace orvanta {

// The patient page's floating button slot: on the desktop it draws nothing and takes no room.
class MobileMediaUploadFab : public QWidget {
    Q_OBJECT
public:
    MobileMediaUploadFab(const PatientEntity& patient, QWidget* parent)
        : QWidget(parent)
        , m_patient(patient)
    {
        setObjectName(QStringLiteral("MobileMediaUploadFab"));
        setFixedSize(0, 0);
    }

    const PatientEntity& patient() const { return m_patient; }
    void setPatient(const PatientEntity& patient) { m_patient = patient; }

private:
    PatientEntity m_patient;
};

} // namespace orvanta
