#pragma once

#include "testing/http/fake_tls_server.h"

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta::testing {

// A picture the fake camera left on the gateway.
struct FakeCameraFile {
    QString fullPath;
    QByteArray content;
    // Empty: the listing gives no type.
    QString mimeType = QStringLiteral("image/jpeg");
    qint64 timestampMs = 0;
    // What the gateway says of the file in place of the content held's size (a file too large
    // to keep in a test): the size its listing gives, and the length its download announces (the
    // download then never ends).
    std::optional<qint64> listedSize;
    std::optional<qint64> announcedSize;
};

// A log file of the fake gateway.
struct FakeGatewayLogFile {
    QString fileName;
    QString content;
    QDateTime lastModified;
};

// The camera gateway for tests and the local simulator: HTTPS (the test gateway certificate by
// default) on 127.0.0.1, port 5001 unless told otherwise, with the gateway's API: its info, the
// camera's files to list, download (also the legacy way) and delete, and its log files. A file
// or log that is not there gets a 404 with the gateway's error body. Any route can be scripted
// to answer otherwise, a number of times or for good.
class FakeGateway : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 5001;

    explicit FakeGateway(QObject* parent = nullptr);
    FakeGateway(QSslCertificate certificate, QSslKey key, QObject* parent = nullptr);
    ~FakeGateway() override;

    bool listen(quint16 port = kDefaultPort, const QHostAddress& address = QHostAddress::LocalHost);
    void close();
    quint16 port() const;
    // "https://127.0.0.1:PORT/"
    QString baseUrl() const;
    FakeTlsServer& server() { return *m_server; }

    void setCameraName(std::optional<QString> cameraName) { m_cameraName = std::move(cameraName); }
    void setGatewayName(const QString& gatewayName) { m_gatewayName = gatewayName; }

    void addCameraFile(FakeCameraFile file);
    // A JPEG picture of the given size with a timestamp, under "/DCIM/100CAMERA/<name>".
    FakeCameraFile addCameraPicture(const QString& name, qint64 timestampMs, int widthPx = 64,
                                    int heightPx = 48);
    // The pictures a camera leaves in a folder, served besides those added: each file of the
    // folder (a hidden one, or a JPEG not yet written to its end, excepted) is a camera file
    // under "/DCIM/100CAMERA/<name>", dated by its last change; a delete removes it there.
    void setCameraFolder(const QString& folderPath) { m_cameraFolder = folderPath; }

    // The files added, then those of the camera folder.
    QList<FakeCameraFile> cameraFiles() const;
    bool hasCameraFile(const QString& fullPath) const;
    void clearCameraFiles() { m_files.clear(); }

    void addLogFile(FakeGatewayLogFile file) { m_logs.append(std::move(file)); }
    void clearLogFiles() { m_logs.clear(); }

    // The answer of a route (path such as "/camera/files") for the next `times` requests, or
    // for good with -1, in place of the gateway's own.
    void script(const QString& path, FakeHttpAnswer answer, int times = -1);
    void clearScripts() { m_scripts.clear(); }

    QList<FakeHttpRequestRecord> requests() const { return m_server->requests(); }
    // The requests received on one path.
    QList<FakeHttpRequestRecord> requestsTo(const QString& path) const;

    // A "logs" answer of that many small log files, for listings longer than a gateway keeps.
    static QByteArray logListing(int entries);

    // The gateway's error body.
    static FakeHttpAnswer errorAnswer(int status, const QString& message);

Q_SIGNALS:
    void requestServed(const QString& path);

private:
    struct Script {
        FakeHttpAnswer answer;
        int times = -1;
    };

    std::optional<FakeHttpAnswer> handle(const FakeHttpRequestRecord& request);
    std::optional<FakeCameraFile> findFile(const QString& fullPath) const;
    QList<FakeCameraFile> folderFiles() const;
    bool removeFile(const QString& fullPath);

    std::unique_ptr<FakeTlsServer> m_server;
    std::optional<QString> m_cameraName = QStringLiteral("Caméra de test");
    QString m_gatewayName = QStringLiteral("Passerelle de test");
    QList<FakeCameraFile> m_files;
    QString m_cameraFolder;
    QList<FakeGatewayLogFile> m_logs;
    QMap<QString, Script> m_scripts;
};

} // namespace orvanta::testing
