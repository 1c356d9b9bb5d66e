/*
 * Hands the path to the repository and returns its answer as it comes, without filtering or
 * catching anything.
 */
#include "src/features/image_processing/ocr/domain/usecases/get_raw_ocr_text_use_case.h"

namespace orvanta {

GetRawOcrTextUseCase::GetRawOcrTextUseCase(std::shared_ptr<IOcrRepository> repository)
    : m_repository(std::move(repository))
{}

QCoro::Task<std::optional<QString>> GetRawOcrTextUseCase::execute(QString path)
{
    co_return co_await m_repository->getRawOcrText(path);
}

} // namespace orvanta
