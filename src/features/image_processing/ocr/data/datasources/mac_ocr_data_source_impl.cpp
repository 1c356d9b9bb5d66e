/*
 * Asks a plug-in over a method channel for the text of one picture or of a list, and turns its
 * loosely typed answers into strings and records. Empty input is answered without a call, and a
 * PlatformException or a null answer becomes no text or an empty list. A value of an unexpected
 * type throws instead, so a broken contract is not mistaken for a picture without text. The
 * logging helpers do nothing while no log repository is registered.
 */
#include "src/features/image_processing/ocr/data/datasources/mac_ocr_data_source_impl.h"

#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "src/core/di/service_locator.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <atomic>

namespace orvanta {

namespace {

// Whether the log already says that the engine is unavailable.
std::atomic<bool> g_unavailableLogged{false};

// The plug-in answers every reading while its engine cannot start (its library or Tesseract
// missing) as an error, taken here as no text: the log says so once, with the plug-in's reason.
void logUnavailableEngineOnce(const PlatformException& error)
{
    // The exchange stands last so that the flag is set only when the code matches and a repository
    // can take the message; a failure before registration leaves the warning to a later one.
    // Setting and reading in one atomic step keeps two threads from both logging.
    if (error.code() != QLatin1String("OCR_UNAVAILABLE") || !sl().isRegistered<ILogRepository>() ||
        g_unavailableLogged.exchange(true)) {
        return;
    }
    sl().get<ILogRepository>()->logWarning(
        QStringLiteral("Text recognition is unavailable: every picture is read as holding no text"),
        std::make_exception_ptr(error));
}

// A real picture that the plug-in did not read because decoding it would take too much memory
// is said in the log with its path and the plug-in's reason; it is read as holding no text.
void logUnreadPicture(const QString& path, const QVariant& reason)
{
    // A missing "unreadReason" arrives as an invalid QVariant, whose type is not a string, so
    // pictures without a reason leave no trace in the log.
    if (reason.typeId() != QMetaType::QString || !sl().isRegistered<ILogRepository>()) {
        return;
    }
    sl().get<ILogRepository>()->logWarning(QStringLiteral("Text recognition did not read ") + path +
                                           QStringLiteral(": ") + reason.toString());
}

FormatException shapeError(const QString& what, const QVariant& value)
{
    return FormatException((QStringLiteral("OCR answer: expected ") + what +
                            QStringLiteral(" but got ") + jsonTypeName(value))
                               .toStdString());
}

OcrResultModel readResult(const QVariant& element)
{
    if (element.typeId() != QMetaType::QVariantMap) {
        throw shapeError(QStringLiteral("a map"), element);
    }
    const QVariantMap map = element.toMap();
    const QVariant path = map.value(QStringLiteral("path"));
    if (path.typeId() != QMetaType::QString) {
        throw shapeError(QStringLiteral("a text \"path\""), path);
    }
    const QVariant text = map.value(QStringLiteral("text"));
    OcrResultModel model;
    model.path = path.toString();
    // Runs before the text is checked, so the reason reaches the log even when a wrongly typed
    // text throws just below.
    logUnreadPicture(model.path, map.value(QStringLiteral("unreadReason")));
    if (!text.isNull()) {
        if (text.typeId() != QMetaType::QString) {
            throw shapeError(QStringLiteral("a text or null \"text\""), text);
        }
        model.text = text.toString();
    }
    return model;
}

} // namespace

QCoro::Task<std::optional<QString>> MacOcrDataSourceImpl::getRawOcrText(QString path)
{
    if (path.isEmpty()) {
        co_return std::nullopt;
    }
    const MethodChannel channel(QString::fromLatin1(kChannel));
    const QVariantMap arguments{{QStringLiteral("imagePath"), path}};
    QVariant answer;
    // Only PlatformException is turned into "no text"; another exception from the call, like the
    // shape error thrown further down, goes on to the caller.
    try {
        answer = co_await channel.invokeMethod(QStringLiteral("ocrText"), arguments);
    } catch (const PlatformException& error) {
        logUnavailableEngineOnce(error);
        if (error.code() == QLatin1String("IMAGE_UNREADABLE")) {
            logUnreadPicture(path, error.details());
        }
        co_return std::nullopt;
    }
    if (answer.isNull()) {
        co_return std::nullopt;
    }
    if (answer.typeId() != QMetaType::QString) {
        throw shapeError(QStringLiteral("a text"), answer);
    }
    const QString text = answer.toString();
    // The trim only decides whether there is any text; the answer itself is returned untrimmed,
    // with its line feeds and outer blanks.
    if (text.trimmed().isEmpty()) {
        co_return std::nullopt;
    }
    co_return text;
}

QCoro::Task<QList<OcrResultModel>> MacOcrDataSourceImpl::getRawOcrTextForImages(QStringList paths)
{
    if (paths.isEmpty()) {
        co_return QList<OcrResultModel>();
    }
    const MethodChannel channel(QString::fromLatin1(kChannel));
    const QVariantMap arguments{{QStringLiteral("imagePaths"), paths}};
    QVariant answer;
    try {
        answer = co_await channel.invokeMethod(QStringLiteral("ocrBatch"), arguments);
    } catch (const PlatformException& error) {
        // One call covers the whole batch, so an error answer leaves no result for any of its
        // pictures. Only the unavailable engine is logged here; reasons for single pictures come
        // with their records.
        logUnavailableEngineOnce(error);
        co_return QList<OcrResultModel>();
    }
    if (answer.isNull()) {
        co_return QList<OcrResultModel>();
    }
    if (answer.typeId() != QMetaType::QVariantList) {
        throw shapeError(QStringLiteral("a list"), answer);
    }
    QList<OcrResultModel> results;
    for (const QVariant& element : answer.toList()) {
        // One malformed element throws out of the loop and drops the records already read.
        results.append(readResult(element));
    }
    co_return results;
}

} // namespace orvanta
