#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"
#include "testing/async/action_gate.h"
#include "testing/screenshots.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <stdexcept>

namespace orvanta::testing {

inline PatientEntity
makePatient(const QString& id, const QString& lastName, const QString& firstName,
            const QDateTime& date = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC))
{
    return PatientEntity{id, firstName, lastName, date};
}

// The shown child of the given type (a dialog over the window, for one), or none once the wait
// is over.
template <typename T> T* waitShownChild(QWidget* parent, int timeoutMs)
{
    T* child = nullptr;
    const bool shown = QTest::qWaitFor(
        [&]() {
            child = parent->findChild<T*>();
            return child && child->isVisible();
        },
        timeoutMs);
    return shown ? child : nullptr;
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

} // namespace orvanta::testing
