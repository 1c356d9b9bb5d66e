#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace orvanta {

class IApiServerRepository;
class ILogRepository;

// Creates a patient on the server with the names as given; answers the server's patient.
class CreatePatientUseCase {
public:
    CreatePatientUseCase(std::shared_ptr<IApiServerRepository> repository,
                         std::shared_ptr<ILogRepository> log);

    QCoro::Task<PatientEntity> execute(QString firstName, QString lastName, QString userId);

private:
    std::shared_ptr<IApiServerRepository> m_repository;
    std::shared_ptr<ILogRepository> m_log;
};

} // namespace orvanta
