/*
 * Declares the step that changes a patient's names on the server. It shares ownership of the
 * repository and the log; forward declarations are enough for them here because a shared_ptr
 * member does not need the complete type.
 */
#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace orvanta {

class IApiServerRepository;
class ILogRepository;

// Renames a patient on the server; answers the server's patient.
class UpdatePatientUseCase {
public:
    UpdatePatientUseCase(std::shared_ptr<IApiServerRepository> repository,
                         std::shared_ptr<ILogRepository> log);

    QCoro::Task<PatientEntity> execute(QString firstName, QString lastName, QString patientId,
                                       QString userId);

private:
    std::shared_ptr<IApiServerRepository> m_repository;
    std::shared_ptr<ILogRepository> m_log;
};

} // namespace orvanta
