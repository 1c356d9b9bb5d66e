#include "src/features/media/application/mobile_media_service.h"

#include "src/features/api_server/data/utils/async_wakeup.h"
#include "src/features/media/domain/constants/media_constants.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace orvanta {

QCoro::Task<std::optional<QList<PickedFile>>> MobileMediaService::pickFiles(QWidget* parent)
{
    QStringList patterns;
    for (const QString& extension : MediaConstants::getAllowedExtensionsForFilePicker()) {
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    }
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("pickFilesDialog"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("Images (") + patterns.join(QLatin1Char(' ')) +
                          QLatin1Char(')'));
    auto wakeup = std::make_shared<AsyncWakeup>();
    auto chosen = std::make_shared<QStringList>();
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, wakeup, chosen](int result) {
        if (result == QDialog::Accepted && dialog) {
            *chosen = dialog->selectedFiles();
        }
        wakeup->notify();
    });
    QObject::connect(dialog, &QObject::destroyed, [wakeup]() { wakeup->notify(); });
    dialog->open();
    co_await wakeup->wait();
    if (dialog) {
        dialog->deleteLater();
    }
    if (chosen->isEmpty()) {
        co_return std::nullopt;
    }
    QList<PickedFile> files;
    for (const QString& path : *chosen) {
        QFile file(path);
        PickedFile picked{QFileInfo(path).fileName(), path, {}};
        if (file.open(QIODevice::ReadOnly)) {
            picked.bytes = file.readAll();
        }
        files.append(picked);
    }
    co_return files;
}

} // namespace orvanta
