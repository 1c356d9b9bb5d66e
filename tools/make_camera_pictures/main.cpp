// Writes camera-like JPEG photographs into a folder, for the benchmarks and for trying the
// application on real-sized pictures.
// usage: make_camera_pictures --out DIR [--count N] [--width PX] [--height PX] [--quality Q]
//        [--seed S] [--make MAKE] [--model MODEL] [--orientation 1..8] [--date ISO]
#include "camera_picture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

using namespace orvanta;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes camera-like JPEG photographs (EXIF and thumbnail included)."));
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder to write into."),
                                 QStringLiteral("dir"));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("How many pictures."),
                                   QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width in pixels."),
                                   QStringLiteral("px"), QStringLiteral("6000"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Height in pixels."),
                                    QStringLiteral("px"), QStringLiteral("4000"));
    const QCommandLineOption quality(QStringLiteral("quality"), QStringLiteral("JPEG quality."),
                                     QStringLiteral("q"), QStringLiteral("91"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("First picture's seed (then one more each)."),
                                  QStringLiteral("s"), QStringLiteral("1"));
    const QCommandLineOption make(QStringLiteral("make"), QStringLiteral("EXIF Make."),
                                  QStringLiteral("make"), QStringLiteral("Canon"));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("EXIF Model."),
                                   QStringLiteral("model"), QStringLiteral("Canon EOS 90D"));
    const QCommandLineOption orientation(QStringLiteral("orientation"),
                                         QStringLiteral("EXIF Orientation, 1 to 8 (0: none)."),
                                         QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption date(
        QStringLiteral("date"),
        QStringLiteral("First picture's DateTimeOriginal (ISO 8601); then a minute more each."),
        QStringLiteral("iso"), QStringLiteral("2024-05-14T10:30:00"));
    parser.addOptions({out, count, width, height, quality, seed, make, model, orientation, date});
    parser.process(application);

    QTextStream err(stderr);
    if (!parser.isSet(out)) {
        err << "make_camera_pictures: --out is required\n";
        return 2;
    }
    const QDir folder(parser.value(out));
    if (!QDir().mkpath(folder.path())) {
        err << "make_camera_pictures: cannot create " << folder.path() << "\n";
        return 1;
    }
    const int pictureCount = parser.value(count).toInt();
    const QDateTime firstTakenAt = QDateTime::fromString(parser.value(date), Qt::ISODate);
    CameraPictureOptions options;
    options.widthPx = parser.value(width).toInt();
    options.heightPx = parser.value(height).toInt();
    options.quality = parser.value(quality).toInt();
    options.make = parser.value(make);
    options.model = parser.value(model);
    options.orientation = parser.value(orientation).toInt();
    if (options.orientation < 0 || options.orientation > 8) {
        err << "make_camera_pictures: --orientation takes 0 to 8\n";
        return 2;
    }
    QTextStream outStream(stdout);
    for (int index = 0; index < pictureCount; ++index) {
        options.seed = parser.value(seed).toUInt() + static_cast<std::uint32_t>(index);
        options.takenAt = firstTakenAt.addSecs(60LL * index);
        const QByteArray bytes = makeCameraPicture(options);
        const QString path =
            folder.filePath(QStringLiteral("IMG_%1.JPG").arg(index + 1, 4, 10, QLatin1Char('0')));
        QFile file(path);
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) ||
            file.write(bytes) != bytes.size()) {
            err << "make_camera_pictures: cannot write " << path << "\n";
            return 1;
        }
        outStream << path << " " << bytes.size() << " bytes\n";
        outStream.flush();
    }
    return 0;
}
