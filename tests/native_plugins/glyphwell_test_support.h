// What the text reader's test programs share: the channel's calls, the pages they make and
// damage, and the measures they take of a reading (memory, the console, threads).
#pragma once

#include "testing/pictures/jpeg_coding.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <initializer_list>

class QThread;

namespace orvanta {
class PluginRegistry;
}

namespace orvanta::glyphwell_test {

inline const QString kChannel = QStringLiteral("orvanta/ocr");
inline const QString kName = QStringLiteral("DUPONT Marie");
// A generous bound for a loaded machine; a reading takes well under a second.
constexpr int kThreadWaitMs = 120'000;

// A call on the reader's channel, waited for; a channel error is thrown.
QVariant call(const QString& method, const QVariant& arguments);
QVariantMap textArguments(const QString& path);
QVariantMap batchArguments(const QStringList& paths);
// The same call, noting the thread the caller is resumed on.
QCoro::Task<QVariant> callAndNoteThread(QVariantMap arguments, QThread** resumedOn);

// `image` saved as `format` at `relativePath` in `dir`, its folders made; the path.
QString savePicture(const QTemporaryDir& dir, const QString& relativePath, const QImage& image,
                    const char* format);
bool writeBytes(const QString& path, const QByteArray& bytes);

// Black DejaVu Sans lines on white, one line every 1.5 times the pixel size.
QImage renderLines(const QStringList& lines, int pixelSize, QSize size);
// A name line at the top of a page whose lower two thirds are blank paper.
QImage blankBottomPage();
// A strip one block row tall, dark and light in turns along its width.
QImage oneBlockRowStrip();
// Short words (one or two each) on a grid of `columns` x `rows` cells, their capitals
// `capHeightPx` high, each on a clearing just its size amid running text whose capitals are
// `fineCapHeightPx` high: a form's fields amid its small print.
QImage renderWordsAmidFinePrint(int columns, int rows, qreal capHeightPx, qreal fineCapHeightPx,
                                QSize size);
// The picture a camera stores for `upright` with the orientation tag `orientation` (1 to 8),
// which turns it back upright.
QImage storedFor(const QImage& upright, int orientation);

QByteArray jpegBytes(const QImage& image, bool progressive);
QByteArray pngBytes(const QImage& image);
QByteArray coded(const QImage& page, orvanta::testing::JpegCoding coding);
orvanta::testing::JpegCoding arithmetic(bool progressive);
// A progressive CMYK file of about a kilobyte whose header declares widthPx x heightPx.
QByteArray tinyProgressiveCmykDeclaring(int widthPx, int heightPx);

// A second start-of-image marker a little way into the first scan: the decoder warns that the
// scan's data ends early, then fails on the marker, before a progressive picture has given any
// row.
QByteArray withSecondStartOfImage(QByteArray jpeg);
// Camera and phone firmware quirks that leave every row decodable, each making libjpeg warn.
QByteArray withStrayByteBeforeMarker(QByteArray jpeg);
QByteArray withoutEndMarker(QByteArray jpeg);
// A baseline scan that claims to end at the first coefficient ("Invalid SOS parameters").
QByteArray withWarnedScanParameters(QByteArray jpeg);
QByteArray withJfifVersion(QByteArray jpeg, char major, char minor);
// A progressive file cut where its last scan begins: every row has been given its first scans.
QByteArray cutBeforeLastScan(const QByteArray& jpeg);
// A file cut halfway through the data of its last scan.
QByteArray cutInsideLastScan(const QByteArray& jpeg);

// The mean difference of two grey pictures of one size, per pixel.
double meanDifference(const QImage& a, const QImage& b);
// The growth of this process's peak resident set while `work` runs, in MB.
qint64 peakGrowthMbOf(const std::function<void()>& work);
// What the process writes on its standard error while `work` runs.
QByteArray standardErrorOf(const std::function<void()>& work);
qsizetype processThreadCount();

// A table's rows of the camera pages of the corpus named `fileNames`, in a "fileName" column.
void addCameraPageRows(std::initializer_list<const char*> fileNames);
// The current row's camera page, photographed into `dir` and read: its name is read exactly.
void readsTheCameraPageExactly(const QTemporaryDir& dir);
// A table's rows of camera pages of the corpus photographed in another seed (the same page, its
// camera and its marks drawn again), in "fileName" and "seed" columns.
void addCameraPageRowsInSeeds(std::initializer_list<QPair<const char*, quint32>> pages);
// The current row's page in its seed, photographed into `dir` and read: its name is read exactly.
void readsTheCameraPageInItsSeedExactly(const QTemporaryDir& dir);
// A table's rows of grainy name pages, by the seed and the grain's standard deviation.
void addGrainyPageRows(const QList<QPair<quint32, qreal>>& pages);
// The current row's grainy page, photographed into `dir` and read: the engine recognises a few
// rows, the name among them.
void readsTheGrainyPageFromItsRowsOnly(const QTemporaryDir& dir);
// A table's columns of pages whose reading must cost a bounded work.
void addPageCostColumns();
// The current row's page, written into `dir` and read within the bounds on its work.
void readsThePageWithinABoundedWork(const QTemporaryDir& dir);

// What most of the reader's programs hold for their run: the folder their pages are written
// into and, once written, the name page many rows read. A program's initTestCase checks
// folderIsReady() and, when it calls the channel, readerIsRegistered().
class ReaderTestProgram {
protected:
    QTemporaryDir m_dir;
    QString m_namePath;

    QString save(const QString& relativePath, const QImage& image, const char* format) const;
    // The folder exists and the face the pages are drawn in is installed.
    bool folderIsReady() const;
    // kName in large print on a strip, saved as "name.png" into m_namePath.
    void writeNamePage();
    // The plug-in registered on `registry` (which must live for the run: the messenger keeps
    // routing to its delegate), and its channel served.
    static bool readerIsRegistered(PluginRegistry& registry);
};

} // namespace orvanta::glyphwell_test
