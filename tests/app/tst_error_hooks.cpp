/*
 * Runs orvanta::main() against a recording host, then reads the main log file, or the console's
 * warnings where no logger exists yet, to see where errors end up. start() first clears what an
 * earlier start-up left in the process, as the tests call it four times in one program. One test
 * lets the start-up succeed and raises errors in painting, in a detached coroutine and in a
 * message handler. The other breaks one step per data row and checks that neither a root view nor
 * a post-frame callback was asked for.
 */
#include "engine/app_host.h"
#include "engine/binary_messenger.h"
#include "linux/runner/app_delegate.h"
#include "platform/async/fire_and_forget.h"
#include "platform/cloud/cloud_app.h"
#include "platform/storage/app_config.h"
#include "platform/storage/secure_store.h"
#include "src/app/main.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/auto_updater_service.h"
#include "testing/cloud/cloud_test_config.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

using namespace orvanta;

namespace {

// The engine's side of the start-up, as the executable hands it over.
class RecordingHost : public AppHost {
public:
    QString version = QStringLiteral("1.4.2");
    QString build = QStringLiteral("37");
    // Null until the start-up hands over a view, and null again once that view is deleted, so it
    // tells how far a start-up got.
    QPointer<QWidget> rootView;
    int postFrameCallbacks = 0;

    QString versionName() const override { return version; }
    QString buildNumber() const override { return build; }
    void setRootView(QWidget* view) override
    {
        rootView = view;
        view->resize(800, 600);
        view->show();
    }
    void addPostFrameCallback(std::function<void()> callback) override
    {
        Q_UNUSED(callback);
        ++postFrameCallbacks;
    }
};

class ThrowingWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { throw std::runtime_error("paint failed"); }
};

// A credential store that breaks in a way nobody expects, so that the cloud's set-up fails.
class BrokenStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        // The co_return below is not reached, but it makes this function a coroutine: the
        // exception is kept in the task and comes out where the task is awaited, not at the call.
        // A QString is no std::exception, so a handler for that type does not catch it.
        throw QStringLiteral("keychain exploded");
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

QString mainLogPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("logs/main.log"));
}

// Reads the whole file again on each call, so that a QTRY_VERIFY sees lines as they are added. A
// file that cannot be opened gives an empty string, so a search before the first write finds
// nothing.
QString mainLog()
{
    QFile file(mainLogPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The console's warnings while it is installed.
class ConsoleWarnings {
public:
    ConsoleWarnings() { m_previous = qInstallMessageHandler(&ConsoleWarnings::record); }
    // The previous handler goes back first; only then is the list emptied, so that the next object
    // starts without these lines.
    ~ConsoleWarnings()
    {
        qInstallMessageHandler(m_previous);
        recorded().clear();
    }
    bool contain(const QString& text) const
    {
        return std::any_of(recorded().cbegin(), recorded().cend(),
                           [&text](const QString& line) { return line.contains(text); });
    }

private:
    // Qt takes a plain function as its message handler, with no place for an object, so the lines
    // are static and shared by the whole class.
    static QStringList& recorded()
    {
        static QStringList lines;
        return lines;
    }
    static void record(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg) {
            recorded().append(message);
        }
    }
    QtMessageHandler m_previous = nullptr;
};

// With true, a call on the updater's channel is answered with an empty success; with false, an
// empty handler replaces that one. Both branches are spelled out as MethodCallHandler because the
// conditional operator needs one common type.
void answerUpdaterCalls(bool answer)
{
    BinaryMessenger::instance().setMethodCallHandler(
        QString::fromLatin1(AutoUpdaterService::kChannelName),
        answer ? MethodCallHandler(
                     [](const MethodCall&, const MethodResult& result) { result.success(); })
               : MethodCallHandler());
}

} // namespace

// Runs the application's own start-up, then makes each of its hooks fire.
class TestErrorHooks : public QObject {
    Q_OBJECT

private:
    // Starts the application logic as the engine does, from an empty locator.
    void start(RecordingHost& host)
    {
        // All of this comes before main(). Removing the log matters for the searches and counts: a
        // line of an earlier run would satisfy them at once.
        sl().reset();
        CloudApp::resetForTesting();
        QFile::remove(mainLogPath());
        orvanta::main(&host);
    }

private Q_SLOTS:
    void init()
    {
        answerUpdaterCalls(true);
        SecureStore::setDefaultStore(nullptr);
    }

    void cleanup()
    {
        answerUpdaterCalls(false);
        SecureStore::setDefaultStore(nullptr);
    }

    void theHooksOfTheStartUpLogEveryEscapedError()
    {
        RecordingHost host;
        start(host);
        QTRY_VERIFY(host.rootView);
        QCOMPARE(host.postFrameCallbacks, 1);

        // The view framework's hook.
        auto* widget = new ThrowingWidget();
        // grab() paints the widget without showing it, so paintEvent throws during that call.
        widget->resize(50, 50);
        (void)widget->grab();
        delete widget;
        QTRY_VERIFY(mainLog().contains(QStringLiteral("│ paint failed")));
        QVERIFY(
            mainLog().contains(QStringLiteral("│ ") + QString::fromLatin1(kFrameworkErrorMessage)));

        // The guarded zone's handler.
        fireAndForget([]() -> QCoro::Task<> {
            // The pause moves the throw into a later turn of the event loop, when fireAndForget
            // has long returned and no caller is left to catch it.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            throw std::runtime_error("timer failed");
        }());
        QTRY_VERIFY(mainLog().contains(QStringLiteral("│ timer failed")));
        QVERIFY(mainLog().contains(QStringLiteral("│ Unhandled error\n")));

        // The dispatcher's hook: a failing platform-message handler counts as handled.
        BinaryMessenger::instance().setMethodCallHandler(
            QStringLiteral("test/failing"), [](const MethodCall&, const MethodResult&) {
                throw std::runtime_error("handler failed");
            });
        // The channel goes to the coroutine below as an argument, not as a capture: arguments are
        // kept with the coroutine, while captures would go with the temporary lambda.
        MethodChannel channel(QStringLiteral("test/failing"));
        fireAndForget([](MethodChannel* failing) -> QCoro::Task<> {
            // Whatever comes back to the caller is swallowed here, so the log line sought below
            // cannot stem from an error escaping this coroutine.
            try {
                co_await failing->invokeMethod(QStringLiteral("go"));
            } catch (...) {
            }
        }(&channel));
        QTRY_VERIFY(mainLog().contains(QStringLiteral("│ handler failed")));
        QVERIFY(mainLog().contains(QStringLiteral("│ Dispatcher error\n")));
        // The messenger is shared by the whole process, so the throwing handler is taken out
        // again.
        BinaryMessenger::instance().setMethodCallHandler(QStringLiteral("test/failing"), {});
        // Each once.
        QCOMPARE(mainLog().count(QStringLiteral("│ paint failed")), 1);
        QCOMPARE(mainLog().count(QStringLiteral("│ timer failed")), 1);
        // The host keeps only a QPointer, which does not own the view, so the test deletes it.
        delete host.rootView;
    }

    void aFailedStepStopsTheStartUpBeforeTheRootView_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("logged");
        QTest::newRow("cloud set-up fails") << "cloud" << true;
        QTest::newRow("updater set-up fails") << "updater" << true;
        // Before the logger exists: nothing can record it.
        QTest::newRow("version read fails") << "version" << false;
    }

    void aFailedStepStopsTheStartUpBeforeTheRootView()
    {
        QFETCH(QString, step);
        QFETCH(bool, logged);
        RecordingHost host;
        if (step == QLatin1String("cloud")) {
            // A configured cloud reads its stored session at set-up.
            testing::writeCloudConfig(
                testing::cloudConfigSection(QStringLiteral("http://127.0.0.1:9"),
                                            QStringLiteral("key"), QStringLiteral("project")));
            SecureStore::setDefaultStore(std::make_shared<BrokenStore>());
        } else if (step == QLatin1String("updater")) {
            // No update framework answers on its channel.
            answerUpdaterCalls(false);
        } else {
            // An empty version name is what makes this step fail.
            host.version.clear();
        }
        // Installed before start(), so that a warning printed while main() is still running is
        // caught too.
        ConsoleWarnings warnings;
        start(host);
        if (logged) {
            QTRY_VERIFY(mainLog().contains(QStringLiteral("│ Unhandled error\n")));
        } else {
            // The failure still reaches the guarded zone, which can only tell the console.
            QTRY_VERIFY(warnings.contain(QStringLiteral("Unhandled error:")));
            QVERIFY(!mainLog().contains(QStringLiteral("Unhandled error")));
        }
        // Checked only after the failure has been reported, so the start-up has already got as far
        // as the broken step.
        QVERIFY(!host.rootView);
        QCOMPARE(host.postFrameCallbacks, 0);
        // The "cloud" row wrote this file. It is removed and the configuration read again so that
        // the next row starts without a configured cloud.
        QFile::remove(AppConfig::userFilePath());
        AppConfig::reload();
    }
};

int main(int argc, char** argv)
{
    // Comes first because the tests create widgets, and Qt needs its application object before any
    // widget.
    AppDelegate application(argc, argv);
    TestErrorHooks test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_error_hooks.moc"
