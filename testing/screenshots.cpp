/*
 * Both ways to save end in the image overload, which asks screenshotsDir() for the folder, so the
 * folder is made before the file is written.
 */
#include "testing/screenshots.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace orvanta::testing {

QString screenshotsDir()
{
    QString directory = qEnvironmentVariable("ORVANTA_SHOTS_DIR");
    if (directory.isEmpty()) {
        directory = QDir::home().filePath(QStringLiteral("screenshots"));
    }
    QDir().mkpath(directory);
    return directory;
}

bool saveScreenshot(const QImage& image, const QString& name)
{
    const QString path = QDir(screenshotsDir()).filePath(name);
    if (image.isNull() || !image.save(path)) {
        return false;
    }
    qInfo().noquote() << "screenshot:" << path;
    return true;
}

bool saveScreenshot(QWidget* widget, const QString& name)
{
    // Events handled in the first round may post others, such as a layout request, which the
    // second round handles before the grab.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return saveScreenshot(widget->grab().toImage(), name);
}

} // namespace orvanta::testing
