#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

// What the simulated cloud answers to the access gate's check and to the update framework.
class SimulatedGate {
public:
    // severity: none, warn, block or updateRequired; file: a JSON outcome read at each check,
    // which takes the place of the severity's own texts when it is set.
    SimulatedGate(QString severity, QString file);

    static bool isSeverity(const QString& text);
    // The function's status and body.
    std::pair<int, QByteArray> answer() const;
    // An appcast of the channel that offers one version, downloaded from downloadBase.
    static QByteArray appcast(const QString& channel, const QString& version,
                              const QString& downloadBase);

private:
    QString m_severity;
    QString m_file;
};
