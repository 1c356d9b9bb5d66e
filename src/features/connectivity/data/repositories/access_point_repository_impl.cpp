#include "src/features/connectivity/data/repositories/access_point_repository_impl.h"

#include "platform/async/wake_up.h"
#include "platform/time/loop_stop.h"
#include "src/features/connectivity/data/config/access_point_address.h"

#include <QDebug>
#include <QProcess>
#include <QTimer>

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

QCoro::Task<bool> AccessPointRepositoryImpl::isReachable(QString address,
                                                         std::shared_ptr<LoopStop> stop)
{
    const std::shared_ptr<RepeatedFailure> failure = m_failure;
    if (!AccessPointAddress::isIpv4Literal(address)) {
        printFailure(*failure, address, QStringLiteral("not an IPv4 address"));
        co_return false;
    }
    if (stop && stop->isStopped()) {
        co_return false;
    }
    auto process = std::make_unique<QProcess>();
    process->setProgram(m_program);
    process->setArguments(pingArguments(address));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The ping ends, fails to start, outlasts its limit, or its monitor goes: whichever comes
    // first ends the wait, the last even when no event loop runs any more. The process's own
    // signals wake it from a later turn: the frame deletes the process, never inside its
    // emission.
    WakeUp ended;
    const auto wake = [&ended]() {
        ended.wake();
    };
    QObject::connect(process.get(), &QProcess::finished, ended.context(), wake,
                     Qt::QueuedConnection);
    QObject::connect(process.get(), &QProcess::errorOccurred, ended.context(), wake,
                     Qt::QueuedConnection);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, ended.context(), wake);
    if (stop) {
        QObject::connect(stop.get(), &LoopStop::stopped, ended.context(), wake);
    }
    limit.start(kProcessLimitMs);
    process->start();
    if (process->state() != QProcess::NotRunning) {
        co_await ended;
    }
    if (process->error() == QProcess::FailedToStart) {
        printFailure(*failure, address, process->errorString());
        co_return false;
    }
    if (process->state() != QProcess::NotRunning) {
        if (!stop || !stop->isStopped()) {
            printFailure(*failure, address, QStringLiteral("no answer within the limit"));
        }
        // Killed, it is gone at once; waiting for it only collects its exit.
        process->kill();
        process->waitForFinished(1000);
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
