/*
 * Serves pictures by address from three levels: decoded copies in memory, files on disk, then the
 * network. A picture request checks memory on the owning thread, hands the disk read and decode to
 * a worker, and starts or joins a fetch only when the file gave nothing. Coroutines can outlive
 * the cache, so they check a guarded pointer after a wait before touching members. Evictions leave
 * marks, a counter for decoded copies and a flag on the running fetch, so work begun before an
 * eviction does not put the dropped picture back.
 */
#include "platform/image/network_image_cache.h"

#include "platform/async/fire_and_forget.h"
#include "platform/http/http_client.h"
#include "platform/image/picture_limits.h"
#include "platform/storage/regular_file.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtConcurrent>

#include <cstdio>
#include <optional>

namespace orvanta {

namespace {

constexpr int kAllocationLimitMb = 1024;

std::shared_ptr<NetworkImageCache>& instanceSlot()
{
    static std::shared_ptr<NetworkImageCache> cache;
    return cache;
}

QString defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/network_images");
}

// Creates the folder readable by its owner only.
bool ensurePrivateDirectory(const QString& path)
{
    if (!QDir().mkpath(path)) {
        return false;
    }
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
}

// Runs on a worker: the stored bytes of a file, none when there is no whole regular file (a
// pipe put in its place is never waited on).
std::optional<QByteArray> readFile(const QString& path)
{
    RegularFileRead read = readRegularFile(path);
    if (!read.ok()) {
        return std::nullopt;
    }
    return std::move(read.bytes);
}

// found is true for a decoded or a refused picture; false sends the caller to the network.
struct StoredPicture {
    bool found = false;
    ScaledPicture picture;
};

// Runs on a worker: the decoded picture of a stored file; a file that is no picture is removed
// (one too large to decode is kept: it is a picture, and fetching it again changes nothing).
StoredPicture readStoredPicture(const QString& path, QSize boxPx, PictureFit fit)
{
    StoredPicture result;
    const std::optional<QByteArray> bytes = readFile(path);
    if (!bytes) {
        return result;
    }
    result.picture = decodeScaledPicture(*bytes, boxPx, fit);
    if (result.picture.refusedSize || result.picture.refusal) {
        result.found = true;
        return result;
    }
    if (result.picture.image.isNull()) {
        QFile::remove(path);
        return result;
    }
    result.found = true;
    return result;
}

// Runs on a worker.
bool writeFile(const QString& directory, const QString& path, const QByteArray& bytes)
{
    if (!QFileInfo::exists(directory) && !ensurePrivateDirectory(directory)) {
        return false;
    }
    // Written beside its place and renamed over it, so a reader sees the whole file or none.
    // No sync to disk: a copy cut short by a crash does not decode and is fetched again.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        return false;
    }
    const QByteArray from = QFile::encodeName(file.fileName());
    const QByteArray to = QFile::encodeName(path);
    // std::rename is used because QFile::rename refuses to replace an existing file. On failure
    // the temporary file is removed when it goes out of scope.
    if (std::rename(from.constData(), to.constData()) != 0) {
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

// Removes the stored files one by one, keeping the folder: a fetch that is being written at
// the same moment must not make the whole clearing fail.
QString removeAllFiles(const QString& directory)
{
    if (!ensurePrivateDirectory(directory)) {
        return QStringLiteral("the folder %1 could not be made").arg(directory);
    }
    QDir dir(directory);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        // A file that disappeared in the meantime counts as removed. The loop may also take a
        // temporary file away from writeFile, whose rename then fails while its fetch still
        // returns the bytes.
        if (!QFile::remove(path) && QFileInfo::exists(path)) {
            return QStringLiteral("the file %1 could not be removed").arg(path);
        }
    }
    return {};
}

} // namespace

// Reason and address go in with one arg call, so a percent sequence in either, such as %20, is not
// taken for a placeholder. A 404 reads NetworkImageLoadException: HTTP 404, unexpected answer: and
// then the address; with status 0 the HTTP part is left out.
NetworkImageLoadException::NetworkImageLoadException(const QString& url, const QString& reason,
                                                     int statusCode)
    : std::runtime_error(
          (statusCode > 0 ? QStringLiteral("NetworkImageLoadException: HTTP %1, %2: %3")
                                .arg(statusCode)
                                .arg(reason, url)
                          : QStringLiteral("NetworkImageLoadException: %1: %2").arg(reason, url))
              .toStdString())
    , m_url(url)
    , m_statusCode(statusCode)
{}

// Takes the text as it is, without the prefix, for the subclasses whose text is shown in the
// picture's place. The status stays 0.
NetworkImageLoadException::NetworkImageLoadException(WholeMessage, const QString& url,
                                                     const QString& message)
    : std::runtime_error(message.toStdString())
    , m_url(url)
{}

NetworkImageLoadException::~NetworkImageLoadException() = default;

PictureTooLargeException::PictureTooLargeException(const QString& url, QSize declaredSize)
    : NetworkImageLoadException(WholeMessage{}, url, pictureTooLargeText(declaredSize))
    , m_declaredSize(declaredSize)
{}

PictureTooLargeException::~PictureTooLargeException() = default;

PictureRefusedException::PictureRefusedException(const QString& url, const QString& text,
                                                 const QString& reason)
    : NetworkImageLoadException(WholeMessage{}, url, text)
    , m_reason(reason)
{}

PictureRefusedException::~PictureRefusedException() = default;

namespace {

// A picture refused before its decode throws what says why.
void throwIfRefused(const QString& url, const ScaledPicture& picture)
{
    if (picture.refusedSize) {
        throw PictureTooLargeException(url, *picture.refusedSize);
    }
    if (picture.refusal) {
        qWarning("A picture is not shown: %s: %s", qPrintable(url),
                 qPrintable(picture.refusal->reason));
        throw PictureRefusedException(url, picture.refusal->text, picture.refusal->reason);
    }
}

} // namespace

// m_directory is worked out from m_options, not from the moved-from parameter, which relies on
// m_options being declared first.
NetworkImageCache::NetworkImageCache(NetworkImageCacheOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_directory(m_options.directory.isEmpty() ? defaultDirectory() : m_options.directory)
{
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    // Costs are counted in KiB: the default 64 MiB gives 65536. A negative budget becomes 0, and
    // then no picture is kept, since the lowest cost is 1.
    m_memory.setMaxCost(
        static_cast<qsizetype>(std::max<qint64>(m_options.memoryBudgetBytes, 0) / 1024));
    ensurePrivateDirectory(m_directory);
    HttpClientOptions clientOptions;
    clientOptions.connectTimeoutMs = m_options.connectTimeoutMs;
    clientOptions.receiveTimeoutMs = m_options.receiveTimeoutMs;
    m_client = std::make_unique<HttpClient>(clientOptions);
}

NetworkImageCache::~NetworkImageCache() = default;

// The slot keeps ownership. A pointer from here may dangle once setInstance has replaced the
// cache, so ask again instead of storing it.
NetworkImageCache* NetworkImageCache::instance()
{
    std::shared_ptr<NetworkImageCache>& slot = instanceSlot();
    if (!slot) {
        slot = std::make_shared<NetworkImageCache>();
    }
    return slot.get();
}

void NetworkImageCache::setInstance(std::shared_ptr<NetworkImageCache> cache)
{
    instanceSlot() = std::move(cache);
}

// The hash gives 64 hex characters, which suit a file name whatever the address holds. Addresses
// that differ only in their query get separate files.
QString NetworkImageCache::keyFor(const QString& url)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString NetworkImageCache::filePathFor(const QString& url) const
{
    return m_directory + QLatin1Char('/') + keyFor(url);
}

// Both counters only grow, so an unchanged sum means no eviction in between. With 2 clearings and
// 1 eviction the stamp is 3; one more of either makes it 4.
quint64 NetworkImageCache::evictionStamp(const QString& url) const
{
    return m_clearings + m_evictions.value(url);
}

std::optional<ScaledPicture> NetworkImageCache::memoryPicture(const QString& url, QSize boxPx,
                                                              PictureFit fit)
{
    // The cache owns the object and a later insert may delete it, so callers get a copy. The
    // lookup also marks the entry as recently used.
    const ScaledPicture* picture = m_memory.object(url);
    if (!picture) {
        return std::nullopt;
    }
    const QSize wanted = coveringDecodeSize(picture->fullSize, boxPx, fit);
    // A copy too small for this box counts as a miss, so getPicture goes on to decode a larger
    // one.
    if (needsSharperDecode(picture->image.size(), picture->fullSize, wanted)) {
        return std::nullopt;
    }
    return *picture;
}

QImage NetworkImageCache::memoryImage(const QString& url, QSize boxPx, PictureFit fit)
{
    const std::optional<ScaledPicture> picture = memoryPicture(url, boxPx, fit);
    return picture ? picture->image : QImage();
}

void NetworkImageCache::remember(const QString& url, const ScaledPicture& picture)
{
    const ScaledPicture* kept = m_memory.object(url);
    // A sharper copy already kept stays: it serves the smaller boxes too.
    if (kept && kept->image.width() > picture.image.width()) {
        return;
    }
    // A 400 x 300 picture at four bytes a pixel is 480000 bytes, cost 468. The floor of 1 keeps
    // tiny pictures from being free.
    const qsizetype costKb = std::max<qsizetype>(1, picture.image.sizeInBytes() / 1024);
    m_memory.insert(url, new ScaledPicture(picture), costKb);
}

QCoro::Task<QImage> NetworkImageCache::getImage(QString url, QSize boxPx, PictureFit fit)
{
    QCoro::Task<ScaledPicture> loading = getPicture(url, boxPx, fit);
    const ScaledPicture picture = co_await std::move(loading);
    co_return picture.image;
}

QCoro::Task<ScaledPicture> NetworkImageCache::getPicture(QString url, QSize boxPx, PictureFit fit)
{
    QPointer<NetworkImageCache> self(this);
    if (std::optional<ScaledPicture> inMemory = memoryPicture(url, boxPx, fit)) {
        co_return *inMemory;
    }
    const QString path = filePathFor(url);
    // Taken before the first wait; a different stamp later means the address was evicted
    // meanwhile.
    const quint64 stamp = evictionStamp(url);
    QFuture<StoredPicture> reading =
        QtConcurrent::run([path, boxPx, fit]() { return readStoredPicture(path, boxPx, fit); });
    const StoredPicture stored = co_await reading;
    throwIfRefused(url, stored.picture);
    // Without a cache there is no fetch: the caller gets what the disk gave, which may be a null
    // image.
    if (!self) {
        co_return stored.picture;
    }
    if (stored.found) {
        if (evictionStamp(url) == stamp) {
            remember(url, stored.picture);
        }
        co_return stored.picture;
    }
    const QByteArray bytes = co_await fetchShared(url);
    QFuture<ScaledPicture> decoding =
        QtConcurrent::run([bytes, boxPx, fit]() { return decodeScaledPicture(bytes, boxPx, fit); });
    const ScaledPicture picture = co_await decoding;
    throwIfRefused(url, picture);
    if (!self) {
        co_return picture;
    }
    // The fetch may already have stored these bytes, so the file is removed before the error is
    // raised.
    if (picture.image.isNull()) {
        QFile::remove(path);
        throw NetworkImageLoadException(url, QStringLiteral("the answer is no picture"));
    }
    // A picture evicted while it was on its way is handed over but not kept.
    if (evictionStamp(url) == stamp) {
        remember(url, picture);
    }
    co_return picture;
}

// Does not decode, so a stored file is returned even if it is no picture. If the cache is
// destroyed during the read and no file was found, the result is empty.
QCoro::Task<QByteArray> NetworkImageCache::getBytes(QString url)
{
    QPointer<NetworkImageCache> self(this);
    const QString path = filePathFor(url);
    QFuture<std::optional<QByteArray>> reading =
        QtConcurrent::run([path]() { return readFile(path); });
    const std::optional<QByteArray> stored = co_await reading;
    if (stored || !self) {
        co_return stored.value_or(QByteArray());
    }
    const QByteArray fetched = co_await fetchShared(url);
    co_return fetched;
}

QCoro::Task<QString> NetworkImageCache::getSingleFile(QString url)
{
    QPointer<NetworkImageCache> self(this);
    const QString path = filePathFor(url);
    QFuture<bool> checking = QtConcurrent::run([path]() { return QFileInfo::exists(path); });
    const bool present = co_await checking;
    if (present || !self) {
        co_return path;
    }
    // The shared fetch ends after its write, so the file can be checked right away. It is missing
    // when the write failed or the address was evicted.
    co_await fetchShared(url);
    if (!QFileInfo::exists(path)) {
        throw NetworkImageLoadException(url, QStringLiteral("the file could not be stored"));
    }
    co_return path;
}

// The first caller for an address starts the fetch and later ones wait on the same state; the
// result or the error reaches all of them.
QCoro::Task<QByteArray> NetworkImageCache::fetchShared(QString url)
{
    // Held until this waiter has woken: the wake-up is a call queued on the state, which would
    // be dropped with it, leaving the waiter suspended for ever.
    std::shared_ptr<NetworkImageFetch> running = m_inFlight.value(url);
    if (!running) {
        // deleteLater delays the deletion until the event loop runs, since the last holder may let
        // go while finished is still being emitted.
        running = std::shared_ptr<NetworkImageFetch>(
            new NetworkImageFetch(), [](NetworkImageFetch* state) { state->deleteLater(); });
        m_inFlight.insert(url, running);
        QPointer<NetworkImageCache> self(this);
        // Values come in as parameters, not captures: parameters live in the coroutine frame,
        // while captures would die with the lambda at the end of this block.
        auto run = [](QPointer<NetworkImageCache> cache, std::shared_ptr<NetworkImageFetch> state,
                      QString address) -> QCoro::Task<> {
            QByteArray bytes;
            std::exception_ptr error;
            try {
                bytes = co_await cache->fetch(address, state);
            } catch (...) {
                error = std::current_exception();
            }
            // removeFile may have freed the entry and a newer fetch taken it, so a fetch removes
            // only its own entry.
            if (cache && cache->m_inFlight.value(address) == state) {
                cache->m_inFlight.remove(address);
            }
            state->bytes = bytes;
            state->error = error;
            state->finish();
        };
        // The fetch keeps running when its first waiter goes away, and when the cache does; its
        // end is awaited below through the shared state.
        QCoro::Task<> task = run(self, running, url);
        fireAndForget(std::move(task));
    }
    // A fetch that has already ended sends no second signal, so waiting on it would not return.
    if (!running->done) {
        co_await qCoro(running.get(), &NetworkImageFetch::finished);
    }
    if (running->error) {
        std::rethrow_exception(running->error);
    }
    // A copy: returning the shared member itself would move it away from the other waiters.
    const QByteArray bytes = running->bytes;
    co_return bytes;
}

QCoro::Task<QByteArray> NetworkImageCache::fetch(QString url,
                                                 std::shared_ptr<NetworkImageFetch> state)
{
    QPointer<NetworkImageCache> self(this);
    ++m_fetchCount;
    HttpRequestOptions request;
    request.responseType = HttpResponseType::Bytes;
    HttpResponse response;
    try {
        response = co_await m_client->get(url, request);
    } catch (const HttpException& error) {
        const int status = error.response() ? error.response()->statusCode : 0;
        throw NetworkImageLoadException(url, QString::fromUtf8(error.what()), status);
    }
    if (response.statusCode != 200) {
        throw NetworkImageLoadException(url, QStringLiteral("unexpected answer"),
                                        response.statusCode);
    }
    const QByteArray bytes =
        response.rawBody.isEmpty() ? response.data.toByteArray() : response.rawBody;
    if (bytes.isEmpty()) {
        throw NetworkImageLoadException(url, QStringLiteral("empty answer"), response.statusCode);
    }
    if (!self || state->discard) {
        // Evicted while it was on its way: hand the bytes over, keep nothing.
        co_return bytes;
    }
    const QString directory = m_directory;
    const QString path = filePathFor(url);
    QFuture<bool> writing =
        QtConcurrent::run([directory, path, bytes]() { return writeFile(directory, path, bytes); });
    // A failed write is no error here: the bytes are still handed over, only without a stored
    // copy.
    const bool written = co_await writing;
    if (written && state->discard) {
        // An eviction came while the file was being written.
        QFile::remove(path);
    }
    co_return bytes;
}

QCoro::Task<> NetworkImageCache::removeFile(QString url)
{
    QPointer<NetworkImageCache> self(this);
    m_memory.remove(url);
    m_evictions[url] += 1;
    // Taking the entry out lets the next request start a fresh fetch, while present waiters hold
    // the old state and still get its bytes.
    if (const std::shared_ptr<NetworkImageFetch> running = m_inFlight.take(url)) {
        running->discard = true;
    }
    const QString path = filePathFor(url);
    QFuture<void> removing = QtConcurrent::run([path]() { QFile::remove(path); });
    co_await removing;
    // Sent after the removal has run, so a listener that asks again at once is not served the
    // dropped file.
    if (self) {
        Q_EMIT evicted(url);
    }
}

QCoro::Task<> NetworkImageCache::emptyCache()
{
    QPointer<NetworkImageCache> self(this);
    ++m_clearings;
    // The fetches are flagged before the map is cleared, as they cannot be reached from here
    // afterwards. Decoded pictures in memory stay; clearMemory drops those.
    for (const std::shared_ptr<NetworkImageFetch>& running : std::as_const(m_inFlight)) {
        running->discard = true;
    }
    m_inFlight.clear();
    const QString directory = m_directory;
    QFuture<QString> emptying =
        QtConcurrent::run([directory]() { return removeAllFiles(directory); });
    const QString failure = co_await emptying;
    if (!failure.isEmpty()) {
        throw std::runtime_error(failure.toStdString());
    }
    if (self) {
        Q_EMIT evicted(QString());
    }
}

// The counter also stops decodes under way from being remembered. Files and running fetches are
// untouched, and no signal is sent.
void NetworkImageCache::clearMemory()
{
    ++m_clearings;
    m_memory.clear();
}

} // namespace orvanta
