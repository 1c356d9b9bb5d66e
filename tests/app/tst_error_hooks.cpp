#include "engine/app_host.h"
#include "linux/runner/app_delegate.h"
#include "platform/async/fire_and_forget.h"
#include "src/app/main.h"
#include "src/core/di/service_locator.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QCoroTimer>
#include <QTest>
#include <QWidget>

#include <stdexcept>

using namespace orvanta;

namespace {
struct Entry {
    QString level;
    QString message;
    QString error;
};

class MemoryLog : public ILogRepository {
public:
    std::vector<Entry> entries;
    void logDebug(const QString& m) override { entries.push_back({"debug", m, {}}); }
    void logInfo(const QString& m) override { entries.push_back({"info", m, {}}); }
    void logWarning(const QString& m, std::exception_ptr e) override
    {
        entries.push_back({"warning", m, describeException(e)});
    }
    void logError(const QString& m, std::exception_ptr e, const QString&) override
    {
        entries.push_back({"error", m, describeException(e)});
    }
    void logException(const QString& m, std::exception_ptr e, const QString&) override
    {
        entries.push_back({"fatal", m, describeException(e)});
    }
    QCoro::Task<> openLatestLogFile() override { co_return; }
    QCoro::Task<> openLogsFolder() override { co_return; }
};

class ThrowingWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { throw std::runtime_error("paint failed"); }
};
} // namespace

class TestErrorHooks : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<MemoryLog> m_log = std::make_shared<MemoryLog>();

private Q_SLOTS:
    void initTestCase()
    {
        sl().registerSingleton<ILogRepository>(m_log);
        setUnhandledErrorHandler([](std::exception_ptr error, const QString& stack) {
            sl().get<ILogRepository>()->logException(QStringLiteral("Unhandled error"), error,
                                                     stack);
        });
        setFrameworkErrorHook([](std::exception_ptr error, const QString& stack) {
            sl().get<ILogRepository>()->logException(QString::fromLatin1(kFrameworkErrorMessage),
                                                     error, stack);
        });
    }
    void init() { m_log->entries.clear(); }

    void anExceptionWhilePaintingIsLoggedOnceWithTheFrameworkSentence()
    {
        auto* widget = new ThrowingWidget();
        widget->resize(50, 50);
        (void)widget->grab();
        QCOMPARE(int(m_log->entries.size()), 1);
        QCOMPARE(m_log->entries[0].level, QStringLiteral("fatal"));
        QCOMPARE(m_log->entries[0].message, QString::fromLatin1(kFrameworkErrorMessage));
        QCOMPARE(m_log->entries[0].error, QStringLiteral("paint failed"));
        delete widget;
    }

    void aFailingTaskNobodyAwaitsIsLoggedOnce()
    {
        fireAndForget([]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            throw std::runtime_error("timer failed");
        }());
        QTRY_COMPARE(int(m_log->entries.size()), 1);
        QTest::qWait(50);
        QCOMPARE(int(m_log->entries.size()), 1);
        QCOMPARE(m_log->entries[0].message, QStringLiteral("Unhandled error"));
        QCOMPARE(m_log->entries[0].error, QStringLiteral("timer failed"));
    }
};

int main(int argc, char** argv)
{
    AppDelegate application(argc, argv);
    TestErrorHooks test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_error_hooks.moc"
