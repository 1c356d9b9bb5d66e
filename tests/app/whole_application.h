#pragma once

#include "platform/async/wait_for.h"
#include "platform/storage/preference_store.h"
#include "src/app/main_app.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"

#include <QDir>
#include <QFile>
#include <QWidget>

namespace orvanta::testing {

// Makes the folder the application starts from, with the file that signs in a fixed user id at
// once; false when it cannot.
inline bool startInFolderWithForcedUser(const QString& folder, const QString& userId)
{
    QFile forced(QDir(folder).filePath(QStringLiteral("_forced_user_id.txt")));
    return QDir::setCurrent(folder) && forced.open(QIODevice::WriteOnly) &&
           forced.write(userId.toUtf8()) == userId.toUtf8().size();
}

// The whole application in a test's window, as at start: the locator filled, the practice
// server on 127.0.0.1 in the discovery cache, the root view filling a 1280×720 window, shown.
inline MainApp* startWholeApplication(QWidget& window)
{
    orvanta::waitFor(init());
    orvanta::waitFor(sl().get<PreferenceStore>()->setString(
        QStringLiteral("server_discovery.cached_ips"), QStringLiteral("[\"127.0.0.1\"]")));
    window.resize(1280, 720);
    auto* root = new MainApp(&window);
    root->setGeometry(window.rect());
    window.show();
    return root;
}

} // namespace orvanta::testing
