/*
 * Declares an asynchronous read that answers a picture's bytes and shares the server and log
 * repositories with their other owners.
 */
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

// The bytes of a picture as it was taken.
class DownloadMediaRawUseCase {
public:
    DownloadMediaRawUseCase(std::shared_ptr<IApiServerRepository> repository,
                            std::shared_ptr<ILogRepository> log);

    // Inputs are passed by value, so a caller may change or drop its own copies while the task
    // runs.
    QCoro::Task<QByteArray> execute(MediaEntity media, QString patientId, QString userId);

private:
    std::shared_ptr<IApiServerRepository> m_repository;
    std::shared_ptr<ILogRepository> m_log;
};

} // namespace orvanta
