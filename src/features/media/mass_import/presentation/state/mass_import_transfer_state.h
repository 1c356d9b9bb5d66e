/*
 * Holds the state of a transfer as a value: idle, running, ended with a result, or failed with a
 * message. One variant keeps the alternatives apart, so a result and an error cannot both be
 * present. A new state begins as Idle, and readers pick the alternative through isIdle() and the
 * pointer accessors.
 */
#pragma once

#include "src/features/media/mass_import/domain/entities/mass_import_transfer_records.h"

#include <QString>

#include <optional>
#include <variant>

namespace orvanta {

// The transfer to the practice server as the page follows it.
class MassImportTransferState {
public:
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Transferring {
        std::optional<MassMediaTransferProgressEntity> progress;
        bool operator==(const Transferring&) const = default;
    };
    struct Result {
        MassImportResultEntity result;
        bool operator==(const Result&) const = default;
    };
    struct Error {
        QString message;
        bool operator==(const Error&) const = default;
    };

    // Idle is the state before a transfer has been started and again after it has been finalized.
    MassImportTransferState()
        : m_value(Idle())
    {}
    // The constructors are implicit so that an alternative can be given directly to setState().
    MassImportTransferState(Idle value)
        : m_value(value)
    {}
    MassImportTransferState(Transferring value)
        : m_value(std::move(value))
    {}
    MassImportTransferState(Result value)
        : m_value(std::move(value))
    {}
    MassImportTransferState(Error value)
        : m_value(std::move(value))
    {}

    bool isIdle() const { return std::holds_alternative<Idle>(m_value); }
    // The pointers are null unless that alternative is held, and they become invalid once the
    // state object is replaced.
    const Transferring* transferring() const { return std::get_if<Transferring>(&m_value); }
    const Result* result() const { return std::get_if<Result>(&m_value); }
    const Error* error() const { return std::get_if<Error>(&m_value); }

    QString toString() const
    {
        if (isIdle()) {
            return QStringLiteral("MassImportTransferState.idle()");
        }
        if (transferring()) {
            return QStringLiteral("MassImportTransferState.transferring(progress: null)");
        }
        // Only the sizes are written, not the paths: 3 transferred paths and 1 error give "3
        // transferred, 1 errors".
        if (const Result* value = result()) {
            return QStringLiteral("MassImportTransferState.result(result: %1 transferred, %2 "
                                  "errors)")
                .arg(value->result.transferredPaths.size())
                .arg(value->result.errors.size());
        }
        // The three other alternatives have returned above, so error() is not null here.
        return QStringLiteral("MassImportTransferState.error(message: %1)").arg(error()->message);
    }

    bool operator==(const MassImportTransferState&) const = default;

private:
    std::variant<Idle, Transferring, Result, Error> m_value;
};

} // namespace orvanta
