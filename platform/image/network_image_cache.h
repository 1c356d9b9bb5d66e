#pragma once

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include "platform/image/scaled_picture_decoder.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvanta {

class HttpClient;

// One fetch that several waiters share; it tells them once, when it has ended. Its signal
// reaches each awaiting coroutine through a call queued on this object, so the fetch and every
// waiter hold it until they are done with it: it is deleted (later) by the last of them.
class NetworkImageFetch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool done = false;
    // Set when the address was evicted while the fetch ran: its bytes are not stored.
    bool discard = false;
    QByteArray bytes;
    std::exception_ptr error;
    void finish()
    {
        done = true;
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();
};

// A picture address that could not be turned into a picture: the fetch failed, the server
// answered something else than 200, or the bytes are no picture.
class NetworkImageLoadException : public std::runtime_error {
public:
    NetworkImageLoadException(const QString& url, const QString& reason, int statusCode = 0);
    ~NetworkImageLoadException() override;

    const QString& url() const { return m_url; }
    // The server's status when it answered, else 0.
    int statusCode() const { return m_statusCode; }

protected:
    struct WholeMessage {};
    NetworkImageLoadException(WholeMessage, const QString& url, const QString& message);

private:
    QString m_url;
    int m_statusCode = 0;
};

// A picture whose header declares more pixels than any picture is decoded at; its text is the
// one shown where the picture would have been: "Image trop grande (L x H)".
class PictureTooLargeException : public NetworkImageLoadException {
public:
    PictureTooLargeException(const QString& url, QSize declaredSize);
    ~PictureTooLargeException() override;

    QSize declaredSize() const { return m_declaredSize; }

private:
    QSize m_declaredSize;
};

// A picture whose structure asks for more than its file holds (a PNG chunk past the end of the
// file, a JPEG frame its data cannot code); its text is the one shown where the picture would
// have been, its reason the one for the log.
class PictureRefusedException : public NetworkImageLoadException {
public:
    PictureRefusedException(const QString& url, const QString& text, const QString& reason);
    ~PictureRefusedException() override;

    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

struct NetworkImageCacheOptions {
    // Where the fetched files live; empty: "network_images" in the user's cache folder. The
    // folder is created private to the user (0700).
    QString directory;
    // Decoded pictures kept in memory, least recently used dropped first.
    qint64 memoryBudgetBytes = 64LL * 1024 * 1024;
    int connectTimeoutMs = 2000;
    int receiveTimeoutMs = 30000;
};

// The cache every picture of the practice server is drawn from: each address is fetched once,
// kept on disk under a file named by the SHA-256 of the address, and its decoded picture is
// kept in memory within a budget. Reading, writing and decoding run on a worker; concurrent
// requests for one address share one fetch. Everything else runs on the thread that owns it.
class NetworkImageCache : public QObject {
    Q_OBJECT
public:
    explicit NetworkImageCache(NetworkImageCacheOptions options = {}, QObject* parent = nullptr);
    ~NetworkImageCache() override;

    // The process-wide cache, made with the default options at first use.
    static NetworkImageCache* instance();
    // Replaces the process-wide cache (tests point it at their own folder); null restores a
    // default one at the next use.
    static void setInstance(std::shared_ptr<NetworkImageCache> cache);

    const NetworkImageCacheOptions& options() const { return m_options; }
    QString directory() const { return m_directory; }
    // Where the file of an address lives, whether it is there or not.
    QString filePathFor(const QString& url) const;
    static QString keyFor(const QString& url);

    // The decoded picture when it is in memory now and sharp enough for a box of boxPx device
    // pixels filled by fit (an empty box: the whole picture), else a null image. Never waits.
    QImage memoryImage(const QString& url, QSize boxPx = {}, PictureFit fit = PictureFit::Cover);
    // The picture of an address, decoded no larger than needed to fill the box (an empty box:
    // the whole picture): from memory, else decoded from its file, else fetched. A picture that
    // declares more pixels than the limit is never decoded. Throws NetworkImageLoadException
    // (PictureTooLargeException for that one).
    QCoro::Task<QImage> getImage(QString url, QSize boxPx = {}, PictureFit fit = PictureFit::Cover);
    // The same with the whole picture's size beside the decoded one.
    std::optional<ScaledPicture> memoryPicture(const QString& url, QSize boxPx, PictureFit fit);
    QCoro::Task<ScaledPicture> getPicture(QString url, QSize boxPx, PictureFit fit);
    // The path of the stored file of an address, fetching it first when it is missing.
    QCoro::Task<QString> getSingleFile(QString url);
    // The stored bytes of an address, fetching them first when they are missing.
    QCoro::Task<QByteArray> getBytes(QString url);

    // Drops one address: its stored file and its decoded picture.
    QCoro::Task<> removeFile(QString url);
    // Empties the folder of stored files. Throws std::runtime_error when it cannot.
    QCoro::Task<> emptyCache();
    // Drops every decoded picture.
    void clearMemory();

    int memoryCount() const { return m_memory.count(); }
    qint64 memoryBytes() const { return static_cast<qint64>(m_memory.totalCost()) * 1024; }
    // How many fetches went to the network since the cache was made.
    int fetchCount() const { return m_fetchCount; }
    // How many addresses are being fetched now.
    int fetchesInFlight() const { return static_cast<int>(m_inFlight.size()); }

Q_SIGNALS:
    // An address was dropped (removeFile), or everything was (an empty url).
    void evicted(const QString& url);

private:
    QCoro::Task<QByteArray> fetch(QString url, std::shared_ptr<NetworkImageFetch> state);
    QCoro::Task<QByteArray> fetchShared(QString url);
    void remember(const QString& url, const ScaledPicture& picture);
    // Changes whenever the address is evicted or everything is cleared.
    quint64 evictionStamp(const QString& url) const;

    NetworkImageCacheOptions m_options;
    QString m_directory;
    // Each picture as last decoded, with the whole picture's size.
    QCache<QString, ScaledPicture> m_memory;
    QHash<QString, std::shared_ptr<NetworkImageFetch>> m_inFlight;
    std::unique_ptr<HttpClient> m_client;
    int m_fetchCount = 0;
    QHash<QString, quint64> m_evictions;
    quint64 m_clearings = 0;
};

} // namespace orvanta
