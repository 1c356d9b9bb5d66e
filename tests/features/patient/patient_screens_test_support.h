#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"
#include "testing/async/action_gate.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <stdexcept>

namespace orvanta::testing {

inline PatientEntity
makePatient(const QString& id, const QString& lastName, const QString& firstName,
            const QDateTime& date = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC))
{
    return PatientEntity{id, firstName, lastName, date};
}

// A create or update action held by the gate; answers a patient with the names it was given.
inline QCoro::Task<PatientEntity> gatedNames(QPointer<ActionGate> gate, QString firstName,
                                             QString lastName)
{
    ++gate->calls;
    gate->lastFirstName = firstName;
    gate->lastLastName = lastName;
    gate->waiting = true;
    co_await qCoro(gate.data(), &ActionGate::opened);
    gate->waiting = false;
    if (gate->fail) {
        throw std::runtime_error("server refused");
    }
    co_return makePatient(QStringLiteral("new-id"), lastName, firstName);
}

inline QCoro::Task<> gatedAction(QPointer<ActionGate> gate)
{
    ++gate->calls;
    gate->waiting = true;
    co_await qCoro(gate.data(), &ActionGate::opened);
    gate->waiting = false;
    if (gate->fail) {
        throw std::runtime_error("server refused");
    }
}

// Where screenshots go: ORVANTA_SHOTS_DIR, else a folder in the test's private home.
inline QString screenshotsDir()
{
    const QString dir =
        qEnvironmentVariable("ORVANTA_SHOTS_DIR", QDir::home().filePath(QStringLiteral("shots")));
    QDir().mkpath(dir);
    return dir;
}

inline void saveScreenshot(QWidget* window, const QString& fileName)
{
    window->grab().toImage().save(QDir(screenshotsDir()).filePath(fileName));
}

} // namespace orvanta::testing
