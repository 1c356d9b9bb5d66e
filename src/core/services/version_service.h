#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

namespace orvanta {

// The application's version text ("1.4.2+37") and its client channel (always "stable").
class VersionService {
public:
    static QCoro::Task<std::shared_ptr<VersionService>> create();
    VersionService(QString version, QString channel);

    const QString& version() const { return m_version; }
    const QString& channel() const { return m_channel; }

private:
    QString m_version;
    QString m_channel;
};

} // namespace orvanta
