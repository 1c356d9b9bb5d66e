#pragma once

#include "src/features/media/domain/entities/media_entity.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace orvanta {

class IApiServerRepository;
class ILogRepository;

// A patient's JPEG pictures, earliest first. A 404 answer is an empty list.
class GetMediasUseCase {
public:
    GetMediasUseCase(std::shared_ptr<IApiServerRepository> repository,
                     std::shared_ptr<ILogRepository> log);

    QCoro::Task<QList<MediaEntity>> forPatient(QString patientId, QString userId);

private:
    std::shared_ptr<IApiServerRepository> m_repository;
    std::shared_ptr<ILogRepository> m_log;
};

} // namespace orvanta
