/*
 * Keeps one process-wide list of named callbacks and runs them at sign-out. All methods work on
 * the list behind entries(), which has no lock, so they must not be called from several threads at
 * once.
 */
#include "src/features/auth/application/sign_out_cleanup.h"

#include "platform/async/fire_and_forget.h"
#include "src/core/di/service_locator.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QStringList>
#include <QtDebug>

#include <algorithm>
#include <exception>

namespace orvanta {

std::vector<SignOutCleanup::Entry>& SignOutCleanup::entries()
{
    // Built on first use, so it is ready even for an add() made while other static objects are
    // being initialised.
    static std::vector<Entry> list;
    return list;
}

QString SignOutCleanup::add(const QString& name, Callback callback)
{
    auto& list = entries();
    auto it = std::find_if(list.begin(), list.end(),
                           [&name](const Entry& entry) { return entry.name == name; });
    if (it != list.end()) {
        // Replaced in place, so the entry keeps its turn: after adding A, B and then A again, A
        // still runs first.
        it->callback = std::move(callback);
    } else {
        list.push_back(Entry{name, std::move(callback)});
    }
    return name;
}

void SignOutCleanup::remove(const QString& name)
{
    auto& list = entries();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&name](const Entry& entry) { return entry.name == name; }),
               list.end());
}

QStringList SignOutCleanup::names()
{
    QStringList result;
    for (const Entry& entry : entries()) {
        result.append(entry.name);
    }
    return result;
}

void SignOutCleanup::clear()
{
    entries().clear();
}

void SignOutCleanup::run()
{
    // Copy: a callback may add or remove entries.
    const std::vector<Entry> list = entries();
    // An entry that a callback removes still runs this time, and one that it adds waits for the
    // next run.
    for (const Entry& entry : list) {
        // Calling an empty std::function would throw and be logged as a failed cleanup.
        if (!entry.callback) {
            continue;
        }
        try {
            entry.callback();
        } catch (...) {
            // An exception_ptr can carry whatever was thrown, including types not derived from
            // std::exception.
            const std::exception_ptr error = std::current_exception();
            const QString message =
                QStringLiteral("Sign-out cleanup \"%1\" failed").arg(entry.name);
            if (sl().isRegistered<ILogRepository>()) {
                sl().get<ILogRepository>()->logError(message, error);
            } else {
                qWarning().noquote() << message << describeException(error);
            }
        }
    }
}

} // namespace orvanta
