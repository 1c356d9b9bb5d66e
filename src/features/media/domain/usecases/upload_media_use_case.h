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

// Stores a picture under the last path segment of the given path; answers the stored picture.
class UploadMediaUseCase {
public:
    UploadMediaUseCase(std::shared_ptr<IApiServerRepository> repository,
                       std::shared_ptr<ILogRepository> log);

    QCoro::Task<MediaEntity> execute(QByteArray bytes, QString filePath, QString patientId,
                                     QString userId);

private:
    std::shared_ptr<IApiServerRepository> m_repository;
    std::shared_ptr<ILogRepository> m_log;
};

} // namespace orvanta
