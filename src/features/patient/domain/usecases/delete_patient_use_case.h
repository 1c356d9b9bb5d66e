/*
 * Declares the deletion use case, which works from ids alone and needs no patient entity.
 */
#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace orvanta {

// Forward declarations are enough, because a shared_ptr member can hold an incomplete type.
class IApiServerRepository;
class ILogRepository;

// Deletes a patient on the server.
class DeletePatientUseCase {
public:
    DeletePatientUseCase(std::shared_ptr<IApiServerRepository> repository,
                         std::shared_ptr<ILogRepository> log);

    // Completes without a value.
    QCoro::Task<> execute(QString patientId, QString userId);

private:
    std::shared_ptr<IApiServerRepository> m_repository;
    std::shared_ptr<ILogRepository> m_log;
};

} // namespace orvanta
