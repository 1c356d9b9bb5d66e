/*
 * Checks the user settings feature from the ini file up to the notifier that holds the state in
 * memory. Some tests run the real repository over a PreferenceStore on a new ini file; others put
 * an in-memory repository under the same use cases, to time, count or fail its calls. The service
 * locator and the unhandled error handler are shared by the whole process, so they are cleared
 * around each test. Asynchronous work moves on only while the event loop runs, inside
 * QCoro::waitFor or a QTRY_ macro; the checks between those see the state exactly as the last call
 * left it.
 */
#include "platform/async/fire_and_forget.h"
#include "platform/storage/preference_store.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/user_settings/data/repositories/user_settings_repository_impl.h"
#include "src/features/user_settings/domain/repositories/i_user_settings_repository.h"
#include "src/features/user_settings/domain/usecases/load_user_settings_use_case.h"
#include "src/features/user_settings/domain/usecases/save_user_settings_use_case.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"

#include <QCoroTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace orvanta;

namespace {
// A repository that counts its calls, can hold its answers back and can fail.
class ScriptedRepository : public IUserSettingsRepository {
public:
    QCoro::Task<UserSettingsEntity> load() override
    {
        // Counted before the first wait, so a test can check the number right after the call that
        // started the load.
        ++loads;
        if (delayMs > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delayMs);
            // The timer lives in the coroutine's frame, so it outlasts the suspension. With
            // delayMs at 0 this is skipped and the load ends without suspending.
            co_await timer;
        }
        if (failLoad) {
            throw std::runtime_error("load failed");
        }
        co_return stored;
    }
    // The settings are taken by value: the coroutine keeps its own copy while it waits, whatever
    // becomes of the caller's object.
    QCoro::Task<> save(UserSettingsEntity settings) override
    {
        ++saves;
        if (delayMs > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delayMs);
            co_await timer;
        }
        if (failSave) {
            throw std::runtime_error("save failed");
        }
        // Reached only after the delay and without a failure, so `saves` can already be 1 while
        // `stored` still holds the old value.
        stored = settings;
    }

    UserSettingsEntity stored;
    int loads = 0;
    int saves = 0;
    int delayMs = 0;
    bool failLoad = false;
    bool failSave = false;
};

// Turns an exception from the update into false, so that a test can compare a plain value. The
// shared pointer is taken by value to keep the notifier alive across the wait.
QCoro::Task<bool> updateAndReport(std::shared_ptr<UserSettingsNotifier> notifier,
                                  std::optional<bool> showTestsMenu)
{
    try {
        co_await notifier->update(std::nullopt, showTestsMenu);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}
} // namespace

class TestUserSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        sl().reset();
        QVERIFY(m_dir.isValid());
        // The counter goes up first, giving prefs-1.ini, prefs-2.ini and so on: the directory is
        // shared by all tests, but no test finds another's keys.
        m_path = m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_counter));
    }

    void cleanup()
    {
        sl().reset();
        // A handler set by a test may hold a reference to one of its locals, which is gone by now.
        setUnhandledErrorHandler({});
    }

    void freshInstallationReadsAllOff()
    {
        UserSettingsRepositoryImpl repository(PreferenceStore::open(m_path));
        QCOMPARE(QCoro::waitFor(repository.load()), UserSettingsEntity{});
    }

    void switchesSurviveANewStore()
    {
        // One switch at a time, all into the same file: a value read into the wrong field, or left
        // on from the round before, breaks the comparison. The last row turns all four on for the
        // raw checks below.
        const QList<UserSettingsEntity> values = {
            {true, false, false, false}, {false, true, false, false}, {false, false, true, false},
            {false, false, false, true}, {true, true, true, true},
        };
        for (const UserSettingsEntity& value : values) {
            {
                UserSettingsRepositoryImpl repository(PreferenceStore::open(m_path));
                QCoro::waitFor(repository.save(value));
            }
            UserSettingsRepositoryImpl reopened(PreferenceStore::open(m_path));
            QCOMPARE(QCoro::waitFor(reopened.load()), value);
        }
        // Stored under the four keys, as booleans.
        QSettings file(m_path, QSettings::IniFormat);
        // Compared as text, so a switch written as 1 would fail.
        QCOMPARE(file.value(QStringLiteral("showHttpErrorDetails")).toString(),
                 QStringLiteral("true"));
        QCOMPARE(file.value(QStringLiteral("showTestsMenu")).toString(), QStringLiteral("true"));
        QCOMPARE(file.value(QStringLiteral("showAdditionalInfos")).toString(),
                 QStringLiteral("true"));
        QCOMPARE(file.value(QStringLiteral("showLegacyImport")).toString(), QStringLiteral("true"));
    }

    void updateOfOneSwitchStoresAllFour()
    {
        {
            auto store = PreferenceStore::open(m_path);
            QCoro::waitFor(store->setBool(QStringLiteral("showAdditionalInfos"), true));
        }
        auto store = PreferenceStore::open(m_path);
        auto repository = std::make_shared<UserSettingsRepositoryImpl>(store);
        auto notifier =
            UserSettingsNotifier::create(std::make_shared<LoadUserSettingsUseCase>(repository),
                                         std::make_shared<SaveUserSettingsUseCase>(repository));
        // Creating the notifier does not wait for its load. The update has to start from the
        // loaded state, or showAdditionalInfos would not be kept.
        QTRY_VERIFY(notifier->state().showAdditionalInfos);

        // The empty first argument leaves that switch alone: {false, false, true, false} becomes
        // {false, true, true, false}.
        QCoro::waitFor(notifier->update(std::nullopt, true));
        const UserSettingsEntity expected{false, true, true, false};
        QCOMPARE(notifier->state(), expected);
        QVERIFY(!notifier->shouldShowHttpErrorDetails());

        QSettings file(m_path, QSettings::IniFormat);
        // Only one key was in the file before the update, so four means the switches that are off
        // were written too.
        QCOMPARE(file.allKeys().size(), 4);
        UserSettingsRepositoryImpl reopened(PreferenceStore::open(m_path));
        QCOMPARE(QCoro::waitFor(reopened.load()), expected);
    }

    void updateShowsBeforeTheSaveEnds()
    {
        auto repository = std::make_shared<ScriptedRepository>();
        auto notifier =
            UserSettingsNotifier::create(std::make_shared<LoadUserSettingsUseCase>(repository),
                                         std::make_shared<SaveUserSettingsUseCase>(repository));
        QCOMPARE(repository->loads, 1);
        // Set after the first load has started, so that only the save is held back.
        repository->delayMs = 100;
        QList<UserSettingsEntity> seen;
        StateSubscription subscription(
            std::static_pointer_cast<StateNotifier<UserSettingsEntity>>(notifier),
            [&seen](const UserSettingsEntity& value) { seen.append(value); });

        // The task is kept, not waited for: the update runs as far as the save's timer and returns
        // here. No event loop turns before the waitFor below, so the save cannot end during the
        // checks, however slow they are.
        auto task = notifier->update(true);
        // Already the new state, while the save is still waiting.
        QCOMPARE(seen.size(), 1);
        QVERIFY(notifier->shouldShowHttpErrorDetails());
        QCOMPARE(repository->saves, 1);
        QCOMPARE(repository->stored, UserSettingsEntity{});
        QCoro::waitFor(std::move(task));
        QCOMPARE(repository->stored, (UserSettingsEntity{true, false, false, false}));
    }

    void startsOffAndLoadsWithoutWaiting()
    {
        auto repository = std::make_shared<ScriptedRepository>();
        repository->stored = {false, false, false, true};
        // Set before the notifier is created, so this time the load itself is held back.
        repository->delayMs = 50;
        auto notifier =
            UserSettingsNotifier::create(std::make_shared<LoadUserSettingsUseCase>(repository),
                                         std::make_shared<SaveUserSettingsUseCase>(repository));
        QCOMPARE(repository->loads, 1);
        QCOMPARE(notifier->state(), UserSettingsEntity{});
        QTRY_COMPARE(notifier->state(), (UserSettingsEntity{false, false, false, true}));
    }

    void failingLoadKeepsTheDefaultsAndIsReported()
    {
        int reported = 0;
        // Installed before the notifier exists, because a load without delay can fail while it is
        // being created.
        setUnhandledErrorHandler([&reported](std::exception_ptr, const QString&) { ++reported; });
        auto repository = std::make_shared<ScriptedRepository>();
        // All on, so that taking these values in spite of the failure would differ from the
        // defaults.
        repository->stored = {true, true, true, true};
        repository->failLoad = true;
        auto notifier =
            UserSettingsNotifier::create(std::make_shared<LoadUserSettingsUseCase>(repository),
                                         std::make_shared<SaveUserSettingsUseCase>(repository));
        QTRY_COMPARE(reported, 1);
        QCOMPARE(notifier->state(), UserSettingsEntity{});
    }

    void failingSaveKeepsTheNewStateInMemory()
    {
        auto repository = std::make_shared<ScriptedRepository>();
        repository->failSave = true;
        auto notifier =
            UserSettingsNotifier::create(std::make_shared<LoadUserSettingsUseCase>(repository),
                                         std::make_shared<SaveUserSettingsUseCase>(repository));
        // False means the save's exception came out of update to its caller; the new state is not
        // rolled back.
        QCOMPARE(QCoro::waitFor(updateAndReport(notifier, true)), false);
        QVERIFY(notifier->state().showTestsMenu);
        QCOMPARE(repository->saves, 1);
    }

    void locatorRowsAndOneLoad()
    {
        QCoro::waitFor(initFeatureUserSettings());
        const auto rows = sl().registrations();
        QCOMPARE(rows.size(), size_t(4));
        QVERIFY(QString::fromStdString(rows[0].typeName)
                    .endsWith(QLatin1String("UserSettingsNotifier")));
        QVERIFY(QString::fromStdString(rows[1].typeName)
                    .endsWith(QLatin1String("LoadUserSettingsUseCase")));
        QVERIFY(QString::fromStdString(rows[2].typeName)
                    .endsWith(QLatin1String("SaveUserSettingsUseCase")));
        QVERIFY(QString::fromStdString(rows[3].typeName)
                    .endsWith(QLatin1String("IUserSettingsRepository")));
        for (const auto& row : rows) {
            QCOMPARE(row.kind, ServiceLocator::Kind::Lazy);
        }

        // The store is registered by a later step; nothing has been looked up yet.
        auto counting = std::make_shared<ScriptedRepository>();
        counting->stored = {true, false, true, false};
        // Takes the place of the repository row registered above. It has to come before the first
        // lookup, which builds the lazy singletons.
        sl().registerLazySingleton<IUserSettingsRepository>([counting]() { return counting; });
        QCOMPARE(counting->loads, 0);

        const auto first = sl().get<UserSettingsNotifier>();
        const auto second = sl().get<UserSettingsNotifier>();
        QCOMPARE(first.get(), second.get());
        QCOMPARE(userSettingsNotifierProvider().get(), first.get());
        QCOMPARE(counting->loads, 1);
        QTRY_COMPARE(first->state(), (UserSettingsEntity{true, false, true, false}));
        // Checked again after the event loop has run, to catch a second load that starts late.
        QCOMPARE(counting->loads, 1);
    }

    void locatorUsesThePreferenceStore()
    {
        QCoro::waitFor(initFeatureUserSettings());
        {
            auto store = PreferenceStore::open(m_path);
            QCoro::waitFor(store->setBool(QStringLiteral("showHttpErrorDetails"), true));
        }
        // Registered after the feature but before the first lookup: the lazy rows need the store
        // only once they are built.
        sl().registerSingleton<PreferenceStore>(PreferenceStore::open(m_path));
        const auto notifier = sl().get<UserSettingsNotifier>();
        QTRY_VERIFY(notifier->shouldShowHttpErrorDetails());
    }

    void copyWithReplacesOnlyTheGivenSwitches()
    {
        const UserSettingsEntity base{true, false, true, false};
        QCOMPARE(base.copyWith(), base);
        QCOMPARE(base.copyWith(std::nullopt, true), (UserSettingsEntity{true, true, true, false}));
        // An explicit false counts as given, unlike an empty optional: {true, false, true, false}
        // becomes {false, false, true, true}.
        QCOMPARE(base.copyWith(false, std::nullopt, std::nullopt, true),
                 (UserSettingsEntity{false, false, true, true}));
    }

private:
    // One directory for the whole run, deleted with its files when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_path;
    int m_counter = 0;
};

// Needs no display, yet still creates the application object whose event loop the timers and waits
// depend on.
QTEST_GUILESS_MAIN(TestUserSettings)
#include "tst_user_settings.moc"
