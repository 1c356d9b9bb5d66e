#include "src/features/connectivity/data/repositories/access_point_repository_impl.h"

#include "src/features/connectivity/data/config/access_point_address.h"

#include <QCoroProcess>
#include <QDebug>
#include <QProcess>

#include <memory>

namespace orvanta {

AccessPointRepositoryImpl::AccessPointRepositoryImpl(QString program)
    : m_program(std::move(program))
{}

QStringList AccessPointRepositoryImpl::pingArguments(const QString& address)
{
    return {QStringLiteral("-n"),
            QStringLiteral("-c"),
            QStringLiteral("1"),
            QStringLiteral("-W"),
            QString::number(kReplyWaitSeconds),
            address};
}

QCoro::Task<bool> AccessPointRepositoryImpl::isReachable(QString address)
{
    if (!AccessPointAddress::isIpv4Literal(address)) {
        qDebug().noquote() << QStringLiteral("Error pinging ") + address +
                                  QStringLiteral(": not an IPv4 address");
        co_return false;
    }
    auto process = std::make_unique<QProcess>();
    process->setProgram(m_program);
    process->setArguments(pingArguments(address));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto coProcess = qCoro(*process);
    const bool started = co_await coProcess.start();
    if (!started) {
        qDebug().noquote() << QStringLiteral("Error pinging ") + address + QStringLiteral(": ") +
                                  process->errorString();
        co_return false;
    }
    const bool finished =
        co_await coProcess.waitForFinished(std::chrono::milliseconds(kProcessLimitMs));
    if (!finished) {
        qDebug().noquote() << QStringLiteral("Error pinging ") + address + QStringLiteral(": ") +
                                  process->errorString();
        process->kill();
        co_await coProcess.waitForFinished(std::chrono::milliseconds(1000));
        co_return false;
    }
    co_return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

} // namespace orvanta
