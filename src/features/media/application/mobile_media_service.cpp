/*
 * Lets the user choose picture files and turns the chosen paths into name and path pairs. The
 * paths come from a replacement chooser when one is set, else from the dialog; both routes then
 * share the same handling of an empty choice.
 */
#include "src/features/media/application/mobile_media_service.h"

#include "platform/widgets/scrim_dialog.h"
#include "src/features/media/application/picture_file_dialog.h"
#include "src/features/media/domain/constants/media_constants.h"

#include <QFileInfo>
#include <QPointer>

namespace orvanta {

namespace {
// The static local is created empty on first use, and an empty function means that the real dialog
// is shown.
MobileMediaService::PathChooser& pathChooserSlot()
{
    static MobileMediaService::PathChooser chooser;
    return chooser;
}

QCoro::Task<std::optional<QStringList>> choosePaths(QWidget* parent)
{
    QStringList patterns;
    // Each extension is listed in lower and upper case: "jpg" gives "*.jpg" and "*.JPG".
    for (const QString& extension : MediaConstants::getAllowedExtensionsForFilePicker()) {
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    }
    // The guarded pointer turns null if the dialog is destroyed during the wait, for instance
    // along with its parent; that counts as a cancelled choice.
    QPointer<PictureFileDialog> dialog = new PictureFileDialog(parent);
    dialog->setObjectName(QStringLiteral("pickFilesDialog"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("Images (") + patterns.join(QLatin1Char(' ')) +
                          QLatin1Char(')'));
    QCoro::Task<int> running = ScrimDialog::openAndAwait(dialog.data());
    const int result = co_await std::move(running);
    // The dialog is deleted later: it still answers here.
    if (result != QDialog::Accepted || !dialog || dialog->chosenPaths().isEmpty()) {
        co_return std::nullopt;
    }
    co_return dialog->chosenPaths();
}
} // namespace

void MobileMediaService::setPathChooserForTesting(PathChooser chooser)
{
    pathChooserSlot() = std::move(chooser);
}

QCoro::Task<std::optional<QList<PickedFile>>> MobileMediaService::pickFiles(QWidget* parent)
{
    std::optional<QStringList> chosen;
    if (pathChooserSlot()) {
        chosen = co_await pathChooserSlot()(parent);
    } else {
        chosen = co_await choosePaths(parent);
    }
    if (!chosen || chosen->isEmpty()) {
        co_return std::nullopt;
    }
    QList<PickedFile> files;
    // Order and duplicates are kept; "/a/b.jpg" gets the name "b.jpg".
    for (const QString& path : *chosen) {
        files.append(PickedFile{QFileInfo(path).fileName(), path});
    }
    co_return files;
}

} // namespace orvanta
