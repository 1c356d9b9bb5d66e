#pragma once

#include "src/features/media/domain/entities/media_entity.h"

#include <QString>

#include <memory>

namespace orvanta {

class IApiServerRepository;

// The addresses of a picture's three forms. Sends nothing; fails only while no server address
// is set (ServerConfigurationException).
class GetMediaUrlUseCase {
public:
    explicit GetMediaUrlUseCase(std::shared_ptr<IApiServerRepository> repository);

    QString getThumbnailUrl(const MediaEntity& media, const QString& patientId,
                            const QString& userId) const;
    QString getPreviewUrl(const MediaEntity& media, const QString& patientId,
                          const QString& userId) const;
    QString getRawUrl(const MediaEntity& media, const QString& patientId,
                      const QString& userId) const;

private:
    std::shared_ptr<IApiServerRepository> m_repository;
};

} // namespace orvanta
