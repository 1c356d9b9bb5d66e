/*
 * Gives each capture failure its own type with a fixed or filled-in French text. The subclasses
 * only compose that text and hand it to the shared base, so a handler can catch the base to show
 * the message or a subclass to react to one case.
 */
#include "src/features/image_processing/external_source_capture/domain/exceptions/capture_ocr_exception.h"

namespace orvanta {

// The text is held twice: as UTF-8 for what(), and as a QString so message() can return a
// reference without converting.
CaptureOcrException::CaptureOcrException(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{}

ScreenCapturePermissionDeniedException::ScreenCapturePermissionDeniedException()
    : CaptureOcrException(QStringLiteral("Permission de capture d'écran manquante."))
{}

CaptureTargetNotConfiguredException::CaptureTargetNotConfiguredException()
    : CaptureOcrException(QStringLiteral("Application cible ou zone de capture non configurée."))
{}

TargetAppNotRunningException::TargetAppNotRunningException(const QString& displayName)
    : CaptureOcrException(QStringLiteral("L'application \"") + displayName +
                          QStringLiteral("\" n'est pas lancée."))
{}

// The side is used for both dimensions, so 500 reads "500 x 500".
CaptureImageTooSmallException::CaptureImageTooSmallException(const QString& displayName,
                                                             int minimumSidePx)
    : CaptureOcrException(QStringLiteral("La fenêtre de « %1 » est trop petite : agrandissez-la "
                                         "à %2 x %2 au moins et réessayez.")
                              .arg(displayName, QString::number(minimumSidePx)))
{}

CaptureFailedException::CaptureFailedException()
    : CaptureOcrException(QStringLiteral("Échec de la capture d'écran."))
{}

OcrReturnedEmptyTextException::OcrReturnedEmptyTextException()
    : CaptureOcrException(QStringLiteral("Aucun texte détecté par l'OCR."))
{}

} // namespace orvanta
