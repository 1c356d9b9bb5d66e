/*
 * Answers requests the way a camera gateway would, from files, logs and scripted answers held in
 * memory and from a folder on disk. The constructor hands handle() to the TLS server as its
 * handler; there a scripted answer is looked up first, then the built-in routes. Listing and
 * download both go through cameraFiles(), and delete searches in the same order: the added files,
 * then those of the folder. The folder is read again on each of these calls and nothing of it is
 * cached, so a picture dropped there shows in the next listing.
 */
#include "testing/gateway/fake_gateway.h"

#include "platform/storage/regular_file.h"
#include "testing/tls/test_certificates.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>

#include <algorithm>

namespace orvanta::testing {

namespace {
const QString kCameraFolderPath = QStringLiteral("/DCIM/100CAMERA/");

// A JPEG ends with its end-of-image marker; one without it is still being written.
bool isWrittenToItsEnd(const QByteArray& content, const QString& mimeType)
{
    // Other types pass unchecked, since this marker exists in JPEG data only. A half-copied
    // picture is left out now and shows up in a later listing, once its last two bytes are there.
    return mimeType != QLatin1String("image/jpeg") || content.endsWith("\xFF\xD9");
}
} // namespace

FakeGateway::FakeGateway(QObject* parent)
    : FakeGateway(testTlsCredentials(TestTlsIdentity::PinnedGateway).certificate,
                  testTlsCredentials(TestTlsIdentity::PinnedGateway).key, parent)
{}

FakeGateway::FakeGateway(QSslCertificate certificate, QSslKey key, QObject* parent)
    : QObject(parent)
    , m_server(std::make_unique<FakeTlsServer>(std::move(certificate), std::move(key)))
{
    // The handler keeps a bare pointer to this gateway, which is sound because the gateway owns
    // the server through m_server.
    m_server->setHandler([this](const FakeHttpRequestRecord& request) { return handle(request); });
}

FakeGateway::~FakeGateway() = default;

bool FakeGateway::listen(quint16 port, const QHostAddress& address)
{
    return m_server->listen(port, address);
}

void FakeGateway::close()
{
    m_server->close();
}

quint16 FakeGateway::port() const
{
    return m_server->port();
}

QString FakeGateway::baseUrl() const
{
    return m_server->baseUrl() + QLatin1Char('/');
}

void FakeGateway::addCameraFile(FakeCameraFile file)
{
    m_files.append(std::move(file));
}

FakeCameraFile FakeGateway::addCameraPicture(const QString& name, qint64 timestampMs, int widthPx,
                                             int heightPx)
{
    QImage image(widthPx, heightPx, QImage::Format_RGB32);
    // The hue follows the timestamp in whole seconds, so pictures taken at different times tend to
    // differ in colour: 725000 ms gives 725 % 360 = 5 degrees.
    image.fill(QColor::fromHsv(static_cast<int>(timestampMs / 1000 % 360), 160, 220));
    {
        // The inner block ends the painter before the image is saved; an image should not be read
        // while a painter is still active on it.
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, name);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    FakeCameraFile file{kCameraFolderPath + name, bytes, QStringLiteral("image/jpeg"), timestampMs};
    addCameraFile(file);
    // The caller gets the same bytes that are served, so a test can compare a download with them.
    return file;
}

QList<FakeCameraFile> FakeGateway::cameraFiles() const
{
    return m_files + folderFiles();
}

QList<FakeCameraFile> FakeGateway::folderFiles() const
{
    QList<FakeCameraFile> files;
    // An empty path would make QDir stand for the working directory, and its files would be served
    // as pictures.
    if (m_cameraFolder.isEmpty()) {
        return files;
    }
    const QMimeDatabase mimeTypes;
    const QFileInfoList entries =
        QDir(m_cameraFolder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Only a regular file is served: a pipe put in the folder must not stall the gateway.
        RegularFileRead read = readRegularFile(entry.filePath());
        if (!read.ok()) {
            continue;
        }
        // The type comes from the file name's extension alone, without looking at the content:
        // "a.jpg" gives image/jpeg, and an unknown extension gives application/octet-stream.
        FakeCameraFile cameraFile{
            kCameraFolderPath + entry.fileName(), std::move(read.bytes),
            mimeTypes.mimeTypeForFile(entry.fileName(), QMimeDatabase::MatchExtension).name(),
            entry.lastModified().toMSecsSinceEpoch()};
        if (isWrittenToItsEnd(cameraFile.content, cameraFile.mimeType)) {
            files.append(std::move(cameraFile));
        }
    }
    return files;
}

bool FakeGateway::hasCameraFile(const QString& fullPath) const
{
    return findFile(fullPath).has_value();
}

// Returns a copy, because the list searched is a temporary. When an added file and a folder file
// have the same path, the added one is found.
std::optional<FakeCameraFile> FakeGateway::findFile(const QString& fullPath) const
{
    for (const FakeCameraFile& file : cameraFiles()) {
        if (file.fullPath == fullPath) {
            return file;
        }
    }
    return std::nullopt;
}

// Removes one file per call. If an added file hides a folder file of the same path, the first
// delete takes the added one and the second the file on disk.
bool FakeGateway::removeFile(const QString& fullPath)
{
    const auto added = std::find_if(m_files.begin(), m_files.end(), [&](const FakeCameraFile& f) {
        return f.fullPath == fullPath;
    });
    if (added != m_files.end()) {
        m_files.erase(added);
        return true;
    }
    // Only a name the folder listing gave is removed there.
    for (const FakeCameraFile& file : folderFiles()) {
        if (file.fullPath == fullPath) {
            // Cuts off the 16 characters of the served prefix, so "/DCIM/100CAMERA/a.jpg" becomes
            // "a.jpg" in the folder. The path was matched against the listing just above, so a
            // request cannot name a file elsewhere.
            return QFile::remove(
                QDir(m_cameraFolder).filePath(fullPath.mid(kCameraFolderPath.size())));
        }
    }
    return false;
}

void FakeGateway::script(const QString& path, FakeHttpAnswer answer, int times)
{
    // Replaces an earlier script of the same path, along with what was left of its count.
    m_scripts.insert(path, Script{std::move(answer), times});
}

QList<FakeHttpRequestRecord> FakeGateway::requestsTo(const QString& path) const
{
    QList<FakeHttpRequestRecord> matching;
    for (const FakeHttpRequestRecord& request : m_server->requests()) {
        if (request.path == path) {
            matching.append(request);
        }
    }
    return matching;
}

FakeHttpAnswer FakeGateway::errorAnswer(int status, const QString& message)
{
    return FakeHttpAnswer::json(status,
                                QVariantMap{{QStringLiteral("message"), message},
                                            {QStringLiteral("stackTrace"), QVariantList()}});
}

namespace {
QVariantMap logJson(const FakeGatewayLogFile& log)
{
    return {{QStringLiteral("fileName"), log.fileName},
            {QStringLiteral("content"), log.content},
            {QStringLiteral("lastModified"), log.lastModified.toString(Qt::ISODateWithMs)}};
}
} // namespace

std::optional<FakeHttpAnswer> FakeGateway::handle(const FakeHttpRequestRecord& request)
{
    const QString path = request.path;
    // Emitted before the answer is chosen, so a directly connected slot can still script the
    // answer to this very request.
    Q_EMIT requestServed(path);
    auto scripted = m_scripts.find(path);
    if (scripted != m_scripts.end()) {
        // Copied before the count is lowered, because erasing the entry destroys the answer it
        // holds.
        FakeHttpAnswer answer = scripted->answer;
        // With times = 2 the first request leaves 1, the second reaches 0 and erases the script,
        // and the third gets the built-in answer. A count that is not positive is never lowered,
        // so that script stays.
        if (scripted->times > 0 && --scripted->times == 0) {
            m_scripts.erase(scripted);
        }
        return answer;
    }
    // Comes after the scripts, so a scripted path answers any method. Delete is a GET route too.
    if (request.method != QLatin1String("GET")) {
        return errorAnswer(405, QStringLiteral("Only GET is served"));
    }
    if (path == QLatin1String("/gateway/info")) {
        // Without a camera name the key is still sent, with a JSON null as its value.
        return FakeHttpAnswer::json(
            200,
            QVariantMap{{QStringLiteral("cameraName"),
                         m_cameraName ? QVariant(*m_cameraName) : QVariant::fromValue(nullptr)},
                        {QStringLiteral("gatewayName"), m_gatewayName}});
    }
    if (path == QLatin1String("/camera/files")) {
        QVariantList files;
        for (const FakeCameraFile& file : cameraFiles()) {
            // The size is that of the content held unless listedSize overrides it, which changes
            // the listing but not the download.
            QVariantMap entry{
                {QStringLiteral("fullPath"), file.fullPath},
                {QStringLiteral("size"), file.listedSize.value_or(file.content.size())},
                {QStringLiteral("timestamp"), file.timestampMs}};
            if (!file.mimeType.isEmpty()) {
                entry.insert(QStringLiteral("mimeType"), file.mimeType);
            }
            files.append(entry);
        }
        return FakeHttpAnswer::json(200, files);
    }
    if (path == QLatin1String("/camera/file/download") ||
        path == QLatin1String("/camera/file/legacyDownload")) {
        const std::optional<FakeCameraFile> file =
            findFile(request.queryValue(QStringLiteral("fullPath")));
        if (!file) {
            return errorAnswer(404, QStringLiteral("File not found"));
        }
        FakeHttpAnswer answer = FakeHttpAnswer::bytes(
            200, file->content,
            file->mimeType.isEmpty() ? QStringLiteral("application/octet-stream") : file->mimeType);
        // FakeHttpServer::sendAnswer computes no length when the answer brings its own, so the
        // client is told this size while just the held content is sent.
        if (file->announcedSize) {
            answer.headers.append(
                {QStringLiteral("Content-Length"), QString::number(*file->announcedSize)});
        }
        return answer;
    }
    if (path == QLatin1String("/camera/file/delete")) {
        const QString fullPath = request.queryValue(QStringLiteral("fullPath"));
        if (!removeFile(fullPath)) {
            return errorAnswer(404, QStringLiteral("File not found"));
        }
        return FakeHttpAnswer::json(200, QVariantMap{{QStringLiteral("deleted"), fullPath}});
    }
    if (path == QLatin1String("/logs")) {
        QVariantList logs;
        for (const FakeGatewayLogFile& log : m_logs) {
            logs.append(logJson(log));
        }
        return FakeHttpAnswer::json(200, logs);
    }
    if (path == QLatin1String("/logs/latest")) {
        // Must come before the search below: on an empty list max_element returns the end, which
        // cannot be dereferenced.
        if (m_logs.isEmpty()) {
            return errorAnswer(404, QStringLiteral("No log file"));
        }
        // The list is in the order of adding, not of date. Among logs with the same date, the
        // first one added wins.
        const auto latest =
            std::max_element(m_logs.begin(), m_logs.end(),
                             [](const FakeGatewayLogFile& a, const FakeGatewayLogFile& b) {
                                 return a.lastModified < b.lastModified;
                             });
        return FakeHttpAnswer::json(200, logJson(*latest));
    }
    return errorAnswer(404, QStringLiteral("Not found"));
}

QByteArray FakeGateway::logListing(int entries)
{
    QByteArray listing = "[";
    // An entry takes 80 bytes with its comma, plus the digits of its number (82 for number 12), so
    // 90 each avoids growing the buffer again.
    listing.reserve(qsizetype(entries) * 90);
    for (int i = 0; i < entries; ++i) {
        // The comma goes before each entry but the first, which keeps the array valid JSON; zero
        // entries give "[]".
        listing += (i ? ",{\"fileName\":\"gateway-" : "{\"fileName\":\"gateway-") +
                   QByteArray::number(i) +
                   ".log\",\"content\":\"x\",\"lastModified\":\"2026-03-01T08:00:00Z\"}";
    }
    listing += "]";
    return listing;
}

} // namespace orvanta::testing
