#include "src/app/main.h"

#include "engine/app_host.h"
#include "engine/binary_messenger.h"
#include "platform/async/fire_and_forget.h"
#include "platform/cloud/cloud_app.h"
#include "platform/image/exif_reader.h"
#include "platform/storage/app_config.h"
#include "src/app/main_app.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/auto_updater_service.h"
#include "src/core/services/package_info.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTranslator>

namespace orvanta {

namespace {
void logThroughDefaultLogger(const QString& message, std::exception_ptr error, const QString& stack)
{
    // Throws while the logger is not registered yet: such an error reaches no log.
    sl().get<ILogRepository>()->logException(message, error, stack);
}
} // namespace

void main(AppHost* host)
{
    // Step 1: the guarded zone. Every task nobody awaits ends here when it fails.
    setUnhandledErrorHandler([](std::exception_ptr error, const QString& stack) {
        logThroughDefaultLogger(QStringLiteral("Unhandled error"), error, stack);
    });
    PackageInfo::set(PackageInfo{host->versionName(), host->buildNumber()});
    // Picture tiles read EXIF tags on worker threads.
    ExifReader::initializeForThreads();
    fireAndForget(runStartUp(host));
}

QCoro::Task<> runStartUp(AppHost* host)
{
    // Step 2: the UI binding is the running QApplication.
    // Step 3: the service locator.
    co_await init();

    // Step 4: errors that escape a Qt event handler.
    setFrameworkErrorHook([](std::exception_ptr error, const QString& stack) {
        logThroughDefaultLogger(QString::fromLatin1(kFrameworkErrorMessage), error, stack);
    });
    // Step 5: errors thrown by platform-message handlers count as handled.
    BinaryMessenger::instance().setDispatcherErrorHook([](std::exception_ptr error) {
        try {
            logThroughDefaultLogger(QStringLiteral("Dispatcher error"), error, {});
        } catch (...) {
        }
        return true;
    });

    co_await setupLocalization();
    co_await setupFirebase();
    co_await setupAutoUpdater();

    // Step 9: the root view.
    auto* mainApp = new MainApp();
    host->setRootView(mainApp);

    // Step 10.
    configureDesktopWindow(host);
}

QCoro::Task<> setupLocalization()
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // Qt's own texts (standard buttons, dialogs) in French.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
    co_return;
}

QCoro::Task<> setupFirebase()
{
    const AppConfig& config = AppConfig::current();
    if (!config.problem().isEmpty()) {
        // Which file is wrong and why, for whoever reads the log; the login page shows it too.
        sl().get<ILogRepository>()->logWarning(config.problem());
    }
    co_await CloudApp::initializeApp(CloudOptions::fromConfig(config));
}

QCoro::Task<> setupAutoUpdater()
{
    co_await sl().get<AutoUpdaterService>()->setup();
}

void configureDesktopWindow(AppHost* host)
{
    host->addPostFrameCallback([]() {
        fireAndForget([]() -> QCoro::Task<> {
            MethodChannel window(QStringLiteral("orvanta/window_frame"));
            // Built before the awaits: GCC 12 refuses braced lists inside a co_await expression.
            const QVariantMap minimumSize{{QStringLiteral("width"), 640},
                                          {QStringLiteral("height"), 360}};
            const QVariantMap size{{QStringLiteral("width"), 1280},
                                   {QStringLiteral("height"), 720}};
            co_await window.invokeMethod(QStringLiteral("setTitle"), QStringLiteral("Orvanta"));
            co_await window.invokeMethod(QStringLiteral("setMinimumSize"), minimumSize);
            co_await window.invokeMethod(QStringLiteral("setSize"), size);
            co_await window.invokeMethod(QStringLiteral("center"));
            co_await window.invokeMethod(QStringLiteral("show"));
        }());
    });
}

} // namespace orvanta
