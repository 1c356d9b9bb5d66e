/*
 * Fills a folder with made-up JPEG pictures: for each section a separator picture, then its
 * photos. writeMassImportFolder first plans every picture in order, giving it a path, a kind and a
 * seed, and only then draws and saves them in parallel. Planning ahead keeps names and contents
 * independent of which thread gets to a picture first.
 */
#include "testing/pictures/mass_import_folder.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace orvanta::testing {

namespace {

constexpr qint64 kPictureIntervalMs = 60'000;
constexpr int kQuality = 90;

enum class Kind { Photo, LabelledSeparator, DarkSeparator };

struct PlannedPicture {
    QString path;
    Kind kind = Kind::Photo;
    QString label;
    quint32 seed = 0;
};

// A noisy picture with an ellipse on it, the same for the same seed and size. The grey base climbs
// from 70 at the left edge to 190 at the right, with noise of -30 to 30 added; red is raised and
// blue lowered by 20.
QImage photo(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = seed * 2654435761u + 1u;
    const int width = size.width();
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>((state >> 24) % 61) - 30;
            // The lower bound of 1 keeps a picture one pixel wide from dividing by zero.
            const int base = 70 + 120 * x / std::max(1, width - 1);
            const int level = std::clamp(base + noise, 0, 255);
            row[x] = qRgb(std::clamp(level + 20, 0, 255), level, std::clamp(level - 20, 0, 255));
        }
    }
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(120 + static_cast<int>(seed % 60), 90, 60));
    painter.drawEllipse(
        QRect(size.width() / 4, size.height() / 4, size.width() / 3, size.height() / 3));
    return image;
}

// A dark separator is a plain near-black picture and ignores its label.
QImage separator(QSize size, Kind kind, const QString& label)
{
    QImage image(size, QImage::Format_RGB32);
    if (kind == Kind::DarkSeparator) {
        image.fill(qRgb(8, 8, 8));
        return image;
    }
    image.fill(qRgb(250, 250, 250));
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A height of 1200 gives letters of 100 pixels; small pictures keep at least 12.
    font.setPixelSize(std::max(12, size.height() / 12));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, label);
    return image;
}

void writePicture(const PlannedPicture& planned, QSize size)
{
    const QImage image = planned.kind == Kind::Photo ? photo(size, planned.seed)
                                                     : separator(size, planned.kind, planned.label);
    // A failed save only warns, and the path still appears in the returned list.
    if (!image.save(planned.path, "JPEG", kQuality)) {
        qWarning() << "could not write" << planned.path;
    }
}

} // namespace

QStringList writeMassImportFolder(const QString& folder, const QList<MassImportSection>& sections,
                                  QSize size, qint64 startMs)
{
    QDir().mkpath(folder);
    QList<PlannedPicture> planned;
    qint64 timeMs = startMs;
    const auto plan = [&](Kind kind, const QString& label) {
        PlannedPicture picture;
        // The time is padded to 13 digits, so names sort in the order of the plan: from 0, the
        // second picture is IMG_0000000060000.jpg.
        picture.path = QDir(folder).filePath(
            QStringLiteral("IMG_%1.jpg").arg(timeMs, 13, 10, QLatin1Char('0')));
        picture.kind = kind;
        picture.label = label;
        // The picture's place in the plan, read before it is appended, so each photo gets a seed
        // of its own.
        picture.seed = static_cast<quint32>(planned.size());
        planned.append(picture);
        timeMs += kPictureIntervalMs;
    };
    for (const MassImportSection& section : sections) {
        plan(section.darkSeparator ? Kind::DarkSeparator : Kind::LabelledSeparator, section.label);
        for (int index = 0; index < section.photoCount; ++index) {
            plan(Kind::Photo, QString());
        }
    }
    // Returns once every picture has been handled. Each thread writes to a path of its own, as the
    // planned times differ.
    QtConcurrent::blockingMap(
        planned, [size](const PlannedPicture& picture) { writePicture(picture, size); });
    QStringList paths;
    for (const PlannedPicture& picture : planned) {
        paths.append(picture.path);
    }
    return paths;
}

} // namespace orvanta::testing
