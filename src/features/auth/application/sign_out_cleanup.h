#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace orvanta {

// What a sign-out discards besides the cloud session, the stored token and the held id: the
// state that belongs to the signed-in user (the patient list holder, the per-patient picture
// list holders) and the WebSocket channel opened with that user's id. Each feature that keeps
// such state adds its callback once; a sign-out runs them all, in the order they were added.
class SignOutCleanup {
public:
    using Callback = std::function<void()>;

    // Adds a callback under a name (a callback added again under the same name replaces the
    // earlier one). Answers the name.
    static QString add(const QString& name, Callback callback);
    static void remove(const QString& name);
    static QStringList names();
    static void clear();

    // Runs every callback. One that throws is logged and the others still run.
    static void run();

private:
    struct Entry {
        QString name;
        Callback callback;
    };
    static std::vector<Entry>& entries();
};

} // namespace orvanta
