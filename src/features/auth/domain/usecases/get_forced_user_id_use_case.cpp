/*
 * Reads one file from the working directory and answers its text, or nothing on any failure. No
 * result is cached, so a changed file counts from the next call.
 */
#include "src/features/auth/domain/usecases/get_forced_user_id_use_case.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace orvanta {

std::optional<QString> GetForcedUserIdUseCase::getForcedUserId() const
{
    try {
        const QString path = QDir::current().filePath(QString::fromLatin1(kFileName));
        const QFileInfo info(path);
        if (!info.exists() || info.isDir()) {
            return std::nullopt;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        const QByteArray bytes = file.readAll();
        // readAll() may return part of the content when a read fails, so the error state has to be
        // asked for separately.
        if (file.error() != QFileDevice::NoError) {
            return std::nullopt;
        }
        // Kept exactly as stored: a leading byte order mark stays part of the id.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                         QStringDecoder::Flag::Stateless);
        // The conversion happens on assignment to a QString, so hasError() is meaningful only
        // afterwards. A sequence cut off at the end counts as an error, while a trailing line
        // break stays in the id.
        QString text = decoder.decode(bytes);
        if (decoder.hasError()) {
            return std::nullopt;
        }
        return text;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace orvanta
