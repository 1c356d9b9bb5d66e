/*
 * Declares an asynchronous deletion that works through two shared repositories, one for the server
 * and one for the log.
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

// Deletes a picture on the server.
class DeleteMediaUseCase {
public:
    DeleteMediaUseCase(std::shared_ptr<IApiServerRepository> repository,
                       std::shared_ptr<ILogRepository> log);

    // The arguments are taken by value, so they do not tie the caller's variables to the task.
    QCoro::Task<> execute(MediaEntity media, QString patientId, QString userId);

private:
    std::shared_ptr<IApiServerRepository> m_repository;
    std::shared_ptr<ILogRepository> m_log;
};

} // namespace orvanta
