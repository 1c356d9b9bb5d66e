#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace orvanta {

class IApiServerRepository;
class ILogRepository;

// The signed-in user's patients, in alphabetical order. A record whose date does not read is
// logged with its id and left out, so that one bad record never hides the other patients.
class GetPatientsUseCase {
public:
    GetPatientsUseCase(std::shared_ptr<IApiServerRepository> repository,
                       std::shared_ptr<ILogRepository> log);

    QCoro::Task<QList<PatientEntity>> forUserId(QString userId);

private:
    std::shared_ptr<IApiServerRepository> m_repository;
    std::shared_ptr<ILogRepository> m_log;
};

} // namespace orvanta
