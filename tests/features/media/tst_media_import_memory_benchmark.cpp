// Peak resident memory of a large import through the file dialog: 300 pictures of 12 MB sent
// to a practice server that keeps nothing. Skipped unless ORVANTA_BENCH is set (with
// QTEST_FUNCTION_TIMEOUT=1800000: it sends 3.6 GB per run). Reports the median peak over the
// runs; asserts no time and no memory.

#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_widget.h"
#include "src/features/media/application/mobile_media_service.h"
#include "src/features/media/presentation/dialogs/media_import_progress_dialog.h"
#include "testing/practice_server/picture_renditions.h"
#include "tests/features/patient/patient_test_support.h"

#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <unistd.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const QString kUser = QStringLiteral("user-1");
constexpr int kFileCount = 300;
constexpr qint64 kFileBytes = 12 * 1024 * 1024;

// Answers every upload with a stored picture's record and forgets the bytes as they come, so
// that only the importer's own memory is measured.
class DiscardingPracticeServer : public QObject {
public:
    explicit DiscardingPracticeServer(QObject* parent = nullptr)
        : QObject(parent)
    {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                serve(socket);
            }
        });
    }
    bool listen()
    {
        // The port is fixed, so this fails while another server still listens on it.
        return m_server.listen(QHostAddress::LocalHost, FakePracticeServer::kDefaultPort);
    }
    int uploads() const { return m_uploads; }

private:
    // The reading state of one connection. A bodyLeft of -1 means that the header is still being
    // gathered; from 0 up it is the number of body bytes yet to come.
    struct Request {
        QByteArray head;
        qint64 bodyLeft = -1;
        bool upload = false;
    };

    void serve(QTcpSocket* socket)
    {
        // Shared with the readyRead handler, which keeps it alive across calls until the socket is
        // deleted.
        auto request = std::make_shared<Request>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request]() {
            while (socket->bytesAvailable() > 0) {
                if (request->bodyLeft < 0) {
                    // Small reads while the header is incomplete keep the part of the body that
                    // lands in this buffer small.
                    request->head += socket->read(4096);
                    const qsizetype end = request->head.indexOf("\r\n\r\n");
                    if (end < 0) {
                        continue;
                    }
                    // What follows the blank line already belongs to the body and is deducted from
                    // its length. With a length of 1000 and 200 bytes already read, 800 remain.
                    const QByteArray rest = request->head.mid(end + 4);
                    // Lower case lets the method and the header name be matched however the client
                    // writes them. The 15 below is the length of "content-length:".
                    const QByteArray head = request->head.left(end).toLower();
                    const qsizetype at = head.indexOf("content-length:");
                    const qint64 length =
                        at < 0 ? 0
                               : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15)
                                     .trimmed()
                                     .toLongLong();
                    request->upload = head.startsWith("post");
                    request->head.clear();
                    request->bodyLeft = length - rest.size();
                } else {
                    // Only the size of each block, at most 1 MiB, is used; the bytes are freed at
                    // once.
                    request->bodyLeft -= socket->read(1 << 20).size();
                }
                // Also reached straight after a header without a body, so such a request is
                // answered in the same pass. Going back to -1 readies the connection for its next
                // request.
                if (request->bodyLeft == 0) {
                    answer(socket, request->upload);
                    request->bodyLeft = -1;
                }
            }
        });
    }

    // An upload gets its stored record; the list's reload after the import an empty list.
    void answer(QTcpSocket* socket, bool upload)
    {
        // The id uses the count before it is raised, so the first upload is stored as B_1.jpg.
        const QByteArray body =
            !upload ? QByteArray("{\"media\":[]}")
                    : QJsonDocument::fromVariant(
                          QVariantMap{
                              {QStringLiteral("id"), QStringLiteral("B_%1.jpg").arg(m_uploads + 1)},
                              {QStringLiteral("mimeType"), QStringLiteral("image/jpeg")},
                              {QStringLiteral("size"), kFileBytes},
                              {QStringLiteral("mediaDate"),
                               QStringLiteral("2026-12-01T09:00:00.000Z")}})
                          .toJson(QJsonDocument::Compact);
        m_uploads += upload ? 1 : 0;
        // Content-Length tells the client where the answer ends, since the connection stays open
        // for further requests.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    QTcpServer m_server;
    int m_uploads = 0;
};

// The peak resident memory since the last reset, in KB.
qint64 peakResidentKb()
{
    // Linux lists the peak as a line such as "VmHWM:   204800 kB"; the first word after the label
    // is the number, here 200 MB. The result is -1 if the file or the line is absent.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// Writing 5 to clear_refs makes Linux lower the recorded peak to the current resident size. If the
// file cannot be opened the old peak stays, and later readings include earlier use.
void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}
} // namespace

class TestMediaImportMemoryBenchmark : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ToastWidget::setAnimationsEnabled(false); }

    void fileDialogImportOf300LargeFiles()
    {
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCH")) {
            QSKIP("set ORVANTA_BENCH to run the benchmark");
        }
        PatientFeatureFixture fixture;
        fixture.signInAs(kUser);
        const PracticePatient stored =
            fixture.server().addPatient(kUser, QStringLiteral("Banc"), QStringLiteral("Essai"));
        const PatientEntity patient{stored.id, stored.firstName, stored.lastName,
                                    stored.lastModifiedDate};
        // The patient must be added before this. Closing then frees the port for the discarding
        // server, which takes over for the import.
        fixture.server().close();
        DiscardingPracticeServer server;
        QVERIFY(server.listen());

        // One 12 MB JPEG (a small picture and padding after its end), under 300 names.
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("IMG_0.jpg"));
        {
            // The inner scope closes the file, so its full size is on disk before it is linked and
            // read.
            QFile file(first);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray jpeg = makeSampleJpeg(QSize(320, 240), Qt::darkCyan, 1);
            file.write(jpeg);
            // The zeros bring the file to exactly kFileBytes. They lie after the JPEG's end
            // marker, so the picture itself stays small to decode.
            file.write(QByteArray(kFileBytes - jpeg.size(), '\0'));
        }
        QStringList paths{first};
        for (int i = 1; i < kFileCount; ++i) {
            const QString path = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i));
            // Hard links give 300 names to the same data, so the disk holds 12 MB instead of 3.6
            // GB. link() returns 0 on success.
            QCOMPARE(
                ::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData()),
                0);
            paths.append(path);
        }
        // Replaces the dialog with a task that gives the paths at once, so every run imports the
        // same files without user input. The override is cleared after the runs.
        MobileMediaService::setPathChooserForTesting(
            [paths](QWidget*) -> QCoro::Task<std::optional<QStringList>> { co_return paths; });

        QWidget window;
        window.resize(1000, 700);
        new QVBoxLayout(&window);
        new ToastHost(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // An unset, non-numeric, zero or negative value gives three runs.
        const int runs = qEnvironmentVariableIntValue("ORVANTA_BENCH_RUNS") > 0
                             ? qEnvironmentVariableIntValue("ORVANTA_BENCH_RUNS")
                             : 3;
        QList<qint64> peaksKb;
        for (int run = 0; run < runs; ++run) {
            // Must be read before the reset, which discards it. This is an earlier peak, not the
            // memory in use at this moment: from the second run on it covers the previous run.
            const qint64 beforeKb = peakResidentKb();
            resetPeakResident();
            const int uploadsBefore = server.uploads();
            // Waiting runs the event loop, which also serves the uploads, because the server lives
            // in this same process. Its memory is therefore part of the measurement.
            orvanta::waitFor(
                MediaImportProgressDialog::showImportFlow(&window, patient, fixture.scope()));
            // A run that sent fewer files would report a peak that cannot be compared with the
            // others.
            QCOMPARE(server.uploads() - uploadsBefore, kFileCount);
            peaksKb.append(peakResidentKb());
            qInfo("run %d: peak resident %lld MB (before the run %lld MB)", run + 1,
                  peaksKb.last() / 1024, beforeKb / 1024);
        }
        MobileMediaService::setPathChooserForTesting({});
        // After sorting, the middle entry is the median: index 1 of three runs. For an even count
        // it is the upper of the two middle values, so index 2 of four.
        std::sort(peaksKb.begin(), peaksKb.end());
        qInfo("median peak resident memory of %d files of %lld MB through the file dialog: %lld "
              "MB (target: under 300 MB)",
              kFileCount, kFileBytes / (1024 * 1024), peaksKb.at(peaksKb.size() / 2) / 1024);
    }
};

QTEST_MAIN(TestMediaImportMemoryBenchmark)
#include "tst_media_import_memory_benchmark.moc"
