/*
 * Declares one small class per gateway operation over a common base that holds the repository. A
 * caller constructs a use case with a shared repository and awaits its single method: execute()
 * where nothing is needed, fromPath() where a camera file must be named.
 */
#pragma once

#include "src/features/gateway/domain/entities/gateway_entities.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace orvanta {

// A forward declaration is enough here, since the header only holds a shared pointer to the
// repository; the calls need the full type.
class IGatewayRepository;

// One use case per gateway operation; each forwards to the repository unchanged.
class GatewayUseCase {
public:
    explicit GatewayUseCase(std::shared_ptr<IGatewayRepository> repository)
        : m_repository(std::move(repository))
    {}

protected:
    std::shared_ptr<IGatewayRepository> m_repository;
};

class GetGatewayInfoUseCase : public GatewayUseCase {
public:
    using GatewayUseCase::GatewayUseCase;
    QCoro::Task<GatewayInfoEntity> execute();
};

class GetCameraFilesUseCase : public GatewayUseCase {
public:
    using GatewayUseCase::GatewayUseCase;
    QCoro::Task<QList<CameraFileEntity>> execute();
};

class DownloadCameraFileUseCase : public GatewayUseCase {
public:
    using GatewayUseCase::GatewayUseCase;
    // The path is taken by value, so the coroutine owns its text and the caller's string may go
    // away before the download ends.
    QCoro::Task<QByteArray> fromPath(QString fullPath);
};

class LegacyDownloadCameraFileUseCase : public GatewayUseCase {
public:
    using GatewayUseCase::GatewayUseCase;
    QCoro::Task<QByteArray> fromPath(QString fullPath);
};

class DeleteCameraFileUseCase : public GatewayUseCase {
public:
    using GatewayUseCase::GatewayUseCase;
    QCoro::Task<> fromPath(QString fullPath);
};

class GetLogFilesUseCase : public GatewayUseCase {
public:
    using GatewayUseCase::GatewayUseCase;
    QCoro::Task<QList<LogFileEntity>> execute();
};

class GetLatestLogFileUseCase : public GatewayUseCase {
public:
    using GatewayUseCase::GatewayUseCase;
    QCoro::Task<LogFileEntity> execute();
};

} // namespace orvanta
