// Writes camera-like JPEG photographs into a folder, for the benchmarks and for trying the
// application on real-sized pictures.
// usage: make_camera_pictures --out DIR [--count N] [--width PX] [--height PX] [--quality Q]
//        [--seed S] [--make MAKE] [--model MODEL] [--orientation 1..8] [--date ISO]
//        [--names "NAME;NAME..." --session-size N [--name-caps "D;D..."]]
// With --names, every N-th picture from the first is a photographed name page (the names in
// turn) that opens a session of N pictures. With --name-caps, the names' capitals are 1/D of
// the picture's height, the fractions in turn, instead of the default large print.
#include "camera_picture.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>

using namespace orvanta;

// Reads the options once, then has makeCameraPicture build the JPEGs one at a time in memory and
// writes each to the folder before starting the next. A single CameraPictureOptions object serves
// the whole run: size, quality, make, model and orientation are set before the loop, while seed,
// date, page name and capital fraction are replaced on each turn. Written files are listed on
// standard output and errors go to standard error. The exit code is 2 for a missing --out or an
// orientation out of range, 1 when the folder or a file cannot be written, and 0 otherwise.
int main(int argc, char** argv)
{
    // Name pages are drawn with the system's fonts, which need a (window-less) GUI.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Has to come before the QGuiApplication, whose constructor loads the platform plug-in; a
        // platform already chosen in the environment is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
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
    const QCommandLineOption names(
        QStringLiteral("names"),
        QStringLiteral("Names printed on the pages that open the sessions, separated by ';'."),
        QStringLiteral("names"));
    const QCommandLineOption session(QStringLiteral("session-size"),
                                     QStringLiteral("Pictures in a session, its name page first."),
                                     QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption nameCaps(
        QStringLiteral("name-caps"),
        QStringLiteral("Names' capitals as 1/D of the height, the D in turn, separated by ';'."),
        QStringLiteral("fractions"));
    parser.addOptions({out, count, width, height, quality, seed, make, model, orientation, date,
                       names, session, nameCaps});
    // Prints the help or reports an unknown option and ends the process by itself, so the code
    // below sees only options declared above.
    parser.process(application);

    QTextStream err(stderr);
    if (!parser.isSet(out)) {
        err << "make_camera_pictures: --out is required\n";
        return 2;
    }
    const QDir folder(parser.value(out));
    // Creates missing parent folders too, and succeeds when the folder already exists; pictures of
    // the same name in it are then overwritten.
    if (!QDir().mkpath(folder.path())) {
        err << "make_camera_pictures: cannot create " << folder.path() << "\n";
        return 1;
    }
    const int pictureCount = parser.value(count).toInt();
    // A date without an offset is taken as local time.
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
    // Without --names the list must come out empty, since that is what turns name pages off;
    // keeping empty parts would give one nameless entry.
    const QStringList pageNames = parser.value(names).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // At least 1, because the loop divides by it; at 1 every picture opens a session.
    const int sessionSize = std::max(1, parser.value(session).toInt());
    QList<int> capFractions;
    for (const QString& fraction :
         parser.value(nameCaps).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Kept at 1 or more because 0 in nameCapFraction means the default print size.
        capFractions.append(std::max(1, fraction.toInt()));
    }
    QTextStream outStream(stdout);
    for (int index = 0; index < pictureCount; ++index) {
        // Consecutive seeds: with --seed 5 the third picture gets 7. The sum is unsigned, so it
        // wraps to 0 past the largest value.
        options.seed = parser.value(seed).toUInt() + static_cast<std::uint32_t>(index);
        options.takenAt = firstTakenAt.addSecs(60LL * index);
        // With sessions of 10 and the names A;B, index 0 gets A, index 10 gets B and index 20 gets
        // A again; the indexes between have no name and become landscapes.
        options.pageName = !pageNames.isEmpty() && index % sessionSize == 0
                               ? pageNames.at(index / sessionSize % pageNames.size())
                               : QString();
        // Indexed by the same session number as the names, but wrapping at its own length: with
        // sessions of 10, three names and two fractions, index 30 is session 3 and takes name 0
        // with fraction 1.
        options.nameCapFraction =
            capFractions.isEmpty() ? 0
                                   : capFractions.at(index / sessionSize % capFractions.size());
        const QByteArray bytes = makeCameraPicture(options);
        // Numbered from 1 and padded to at least four digits: index 0 gives IMG_0001.JPG, index
        // 9999 gives IMG_10000.JPG.
        const QString path =
            folder.filePath(QStringLiteral("IMG_%1.JPG").arg(index + 1, 4, 10, QLatin1Char('0')));
        QFile file(path);
        // The empty check comes first so that a failed encoding leaves no empty file behind. The
        // first failure ends the run; pictures already written stay.
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) ||
            file.write(bytes) != bytes.size()) {
            err << "make_camera_pictures: cannot write " << path << "\n";
            return 1;
        }
        outStream << path << " " << bytes.size() << " bytes\n";
        // Flushed per picture so that progress shows at once even when the output is piped.
        outStream.flush();
    }
    return 0;
}
