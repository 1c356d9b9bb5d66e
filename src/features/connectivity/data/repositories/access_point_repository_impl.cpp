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

namespace {

// Prints a ping failure when it is new.
void printFailure(RepeatedFailure& failure, const QString& address, const QString& why)
{
    if (failure.failed(address + why)) {
        qDebug().noquote() << QStringLiteral("Error pinging ") + address + QStringLiteral(": ") +
                                  why;
    }
}

} // namespace

QCoro::Task<bool> AccessPointRepositoryImpl::isReachable(QString address)
{
    const std::shared_ptr<RepeatedFailure> failure = m_failure;
    if (!AccessPointAddress::isIpv4Literal(address)) {
        printFailure(*failure, address, QStringLiteral("not an IPv4 address"));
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
        printFailure(*failure, address, process->errorString());
        co_return false;
    }
    const bool finished =
        co_await coProcess.waitForFinished(std::chrono::milliseconds(kProcessLimitMs));
    if (!finished) {
        printFailure(*failure, address, process->errorString());
        process->kill();
        co_await coProcess.waitForFinished(std::chrono::milliseconds(1000));
        co_return false;
    }
    if (const std::optional<int> failedChecks = failure->succeeded()) {
        qDebug().noquote() << QStringLiteral("Pinging ") + address +
                                  QStringLiteral(" works again") +
                                  RepeatedFailure::afterPassesText(*failedChecks);
    }
    co_return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

} // namespace orvanta
