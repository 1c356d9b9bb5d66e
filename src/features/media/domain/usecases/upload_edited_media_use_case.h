/*
 * Declares an asynchronous upload that takes the new bytes with the id of the picture concerned
 * and answers a picture entity, using shared server and log repositories.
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

// Replaces a picture by its retouched version; answers the replacing picture.
class UploadEditedMediaUseCase {
public:
    UploadEditedMediaUseCase(std::shared_ptr<IApiServerRepository> repository,
                             std::shared_ptr<ILogRepository> log);

    // The bytes come by value, so a caller that no longer needs them can move them in.
    QCoro::Task<MediaEntity> execute(QByteArray bytes, QString mediaId, QString patientId,
                                     QString userId);

private:
    std::shared_ptr<IApiServerRepository> m_repository;
    std::shared_ptr<ILogRepository> m_log;
};

} // namespace orvanta
