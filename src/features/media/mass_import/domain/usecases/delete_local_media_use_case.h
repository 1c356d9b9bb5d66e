#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

namespace orvanta {

class IMassImportMediaRepository;

// Deletes one picked local file; a failure reaches the caller.
class DeleteLocalMediaUseCase {
public:
    explicit DeleteLocalMediaUseCase(std::shared_ptr<IMassImportMediaRepository> repository);

    QCoro::Task<> execute(QString path);

private:
    std::shared_ptr<IMassImportMediaRepository> m_repository;
};

} // namespace orvanta
