#include "engine/binary_messenger.h"
#include "platform/async/wait_for.h"
#include "platform/image/network_image_cache.h"
#include "platform/storage/app_config.h"
#include "platform/storage/preference_store.h"
#include "platform/widgets/card_dialog.h"
#include "platform/widgets/image_editor/editor_close_dialog.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_snack_bar.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/required_actions_notifier.h"
#include "src/core/services/auto_updater_service.h"
#include "src/features/image_processing/external_source_capture/domain/exceptions/capture_ocr_exception.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/external_source_capture_settings_card.h"
#include "src/features/log/domain/usecases/open_latest_log_file_use_case.h"
#include "src/features/log/domain/usecases/open_logs_folder_use_case.h"
#include "src/features/media/presentation/widgets/image_editor_widget.h"
#include "src/features/settings/domain/admin_password_verifier.h"
#include "src/features/settings/presentation/pages/settings_page.h"
#include "src/features/settings/presentation/widgets/admin_settings_card.h"
#include "src/features/settings/presentation/widgets/check_updates_card.h"
#include "src/features/settings/presentation/widgets/clear_cached_network_images_card.h"
#include "src/features/settings/presentation/widgets/gateway_host_settings_card.h"
#include "src/features/settings/presentation/widgets/logs_tools_card.h"
#include "src/features/settings/presentation/widgets/settings_cards_layout.h"
#include "src/features/settings/presentation/widgets/toggle_switch.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"
#include "testing/http/fake_http_server.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/screenshots.h"
#include "testing/test_paths.h"
#include "testing/widgets/wheel_input.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <stdexcept>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

constexpr int kWaitMs = 8000;
// Few iterations keep the tests quick; the tool's default is checked separately.
constexpr int kTestIterations = 1000;
const QString kPassword = QStringLiteral("Cabinet-2024!");
const QString kPermissionsChannel = QStringLiteral("com.orvanta.app/permissions");
const QString kUpdaterChannel = QString::fromLatin1(AutoUpdaterService::kChannelName);

// A log whose latest file cannot be opened.
class FailingLatestLog : public RecordingLogRepository {
public:
    QCoro::Task<> openLatestLogFile() override
    {
        co_await RecordingLogRepository::openLatestLogFile();
        throw std::runtime_error("Aucun fichier de log trouvé");
    }
};

} // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_counter = 0;
    std::shared_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<RecordingLogRepository> m_log;
    QWidget* m_window = nullptr;
    // What the permissions channel answers ("checkAppManagement"); how often it was asked.
    bool m_permissionGranted = true;
    int m_permissionChecks = 0;
    int m_openSettingsCalls = 0;
    QList<MethodCall> m_updaterCalls;

    QWidget* host(int width = 1000, int height = 800)
    {
        m_window = new QWidget();
        m_window->resize(width, height);
        new QVBoxLayout(m_window);
        m_window->layout()->setContentsMargins(0, 0, 0, 0);
        new ToastHost(m_window);
        return m_window;
    }

    void showHost()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    static AdminPasswordVerifier testVerifier()
    {
        return AdminPasswordVerifier(
            AdminPasswordVerifier::hashPassword(kPassword, QByteArray(16, 'x'), kTestIterations));
    }

    void writeUserConfig(const QString& passwordHash)
    {
        QJsonObject administration;
        administration.insert(QStringLiteral("passwordHash"), passwordHash);
        QJsonObject root;
        root.insert(QStringLiteral("administration"), administration);
        QDir().mkpath(QFileInfo(AppConfig::userFilePath()).absolutePath());
        QFile file(AppConfig::userFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(root).toJson());
        file.close();
        AppConfig::reload();
    }

    static void typePassword(AdminSettingsCard* card, const QString& text)
    {
        card->passwordField()->clear();
        QTest::keyClicks(card->passwordField(), text);
    }

    static bool submitAndWait(AdminSettingsCard* card)
    {
        QSignalSpy spy(card, &AdminSettingsCard::passwordChecked);
        QTest::mouseClick(card->okButton(), Qt::LeftButton);
        // The verdict may come before the click returns (a worker that is quick enough).
        if (spy.isEmpty() && !spy.wait(kWaitMs)) {
            return false;
        }
        return spy.takeFirst().at(0).toBool();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ToastWidget::setAnimationsEnabled(false);
    }

    void init()
    {
        sl().reset();
        m_permissionGranted = true;
        m_permissionChecks = 0;
        m_openSettingsCalls = 0;
        m_updaterCalls.clear();
        m_preferences =
            PreferenceStore::open(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_counter)));
        sl().registerSingleton<PreferenceStore>(m_preferences);
        m_log = std::make_shared<RecordingLogRepository>();
        sl().registerSingleton<ILogRepository>(m_log);
        sl().registerLazySingleton<OpenLogsFolderUseCase>(
            []() { return std::make_shared<OpenLogsFolderUseCase>(sl().get<ILogRepository>()); });
        sl().registerLazySingleton<OpenLatestLogFileUseCase>([]() {
            return std::make_shared<OpenLatestLogFileUseCase>(sl().get<ILogRepository>());
        });
        sl().registerLazySingleton<AutoUpdaterService>(
            []() { return std::make_shared<AutoUpdaterService>(); });
        orvanta::waitFor(initFeatureUserSettings());

        BinaryMessenger::instance().setMethodCallHandler(
            kPermissionsChannel, [this](const MethodCall& call, const MethodResult& result) {
                if (call.method == QLatin1String("checkAppManagement")) {
                    ++m_permissionChecks;
                    result.success(m_permissionGranted);
                } else if (call.method == QLatin1String("openSettings")) {
                    ++m_openSettingsCalls;
                    result.success();
                } else {
                    result.notImplemented();
                }
            });
        BinaryMessenger::instance().setMethodCallHandler(
            kUpdaterChannel, [this](const MethodCall& call, const MethodResult& result) {
                m_updaterCalls.append(call);
                result.success();
            });
        resetRequiredActionsProviderForTesting();
        QFile::remove(AppConfig::userFilePath());
        AppConfig::reload();
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        BinaryMessenger::instance().setMethodCallHandler(kPermissionsChannel, {});
        BinaryMessenger::instance().setMethodCallHandler(kUpdaterChannel, {});
        resetRequiredActionsProviderForTesting();
        QFile::remove(AppConfig::userFilePath());
        AppConfig::reload();
        sl().reset();
    }

    // --- The administration password ---

    void hashRoundTrip()
    {
        const QString stored = AdminPasswordVerifier::hashPassword(kPassword, kTestIterations);
        const QStringList parts = stored.split(QLatin1Char('$'));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0], QStringLiteral("pbkdf2-sha256"));
        QCOMPARE(parts[1], QString::number(kTestIterations));
        QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
        QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
        QVERIFY(!stored.contains(kPassword));
        const AdminPasswordVerifier verifier(stored);
        QVERIFY(verifier.isConfigured());
        QVERIFY(verifier.verify(kPassword));
        QVERIFY(!verifier.verify(kPassword + QLatin1Char(' ')));
        QVERIFY(!verifier.verify(kPassword.toLower()));
        QVERIFY(!verifier.verify(QString()));
        // A fresh salt each time.
        QVERIFY(AdminPasswordVerifier::hashPassword(kPassword, kTestIterations) != stored);
    }

    void knownVector()
    {
        // PBKDF2-HMAC-SHA256("password", "salt", 1 iteration, 32 bytes), RFC 7914's test set.
        QCOMPARE(AdminPasswordVerifier::deriveKey(QStringLiteral("password"), "salt", 1).toHex(),
                 QByteArray("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"));
    }

    void malformedHashesUnlockNothing_data()
    {
        QTest::addColumn<QString>("stored");
        const QString salt = QString::fromLatin1(QByteArray(16, 's').toBase64());
        const QString key = QString::fromLatin1(QByteArray(32, 'k').toBase64());
        QTest::newRow("empty") << QString();
        QTest::newRow("the password itself") << kPassword;
        QTest::newRow("other scheme") << QStringLiteral("pbkdf2-sha1$1000$%1$%2").arg(salt, key);
        QTest::newRow("no iterations") << QStringLiteral("pbkdf2-sha256$$%1$%2").arg(salt, key);
        QTest::newRow("zero iterations") << QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(salt, key);
        QTest::newRow("negative iterations")
            << QStringLiteral("pbkdf2-sha256$-5$%1$%2").arg(salt, key);
        QTest::newRow("empty salt") << QStringLiteral("pbkdf2-sha256$1000$$%1").arg(key);
        QTest::newRow("bad base64") << QStringLiteral("pbkdf2-sha256$1000$%%%$%1").arg(key);
        QTest::newRow("short key")
            << QStringLiteral("pbkdf2-sha256$1000$%1$%2")
                   .arg(salt, QString::fromLatin1(QByteArray(16, 'k').toBase64()));
        QTest::newRow("extra part") << QStringLiteral("pbkdf2-sha256$1000$%1$%2$x").arg(salt, key);
    }

    void malformedHashesUnlockNothing()
    {
        QFETCH(QString, stored);
        const AdminPasswordVerifier verifier(stored);
        QVERIFY(!verifier.isConfigured());
        QVERIFY(!verifier.verify(kPassword));
        QVERIFY(!verifier.verify(stored));
    }

    void constantTimeEquals_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QByteArray("abcdef") << QByteArray("abcdef") << true;
        QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
        QTest::newRow("last byte") << QByteArray("abcdef") << QByteArray("abcdeg") << false;
        QTest::newRow("first byte") << QByteArray("abcdef") << QByteArray("bbcdef") << false;
        QTest::newRow("prefix") << QByteArray("abc") << QByteArray("abcdef") << false;
        QTest::newRow("trailing zero") << QByteArray("abc") << QByteArray("abc\0", 4) << false;
        QTest::newRow("one empty") << QByteArray() << QByteArray("a") << false;
    }

    void constantTimeEquals()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(AdminPasswordVerifier::constantTimeEquals(a, b), equal);
        QCOMPARE(AdminPasswordVerifier::constantTimeEquals(b, a), equal);
    }

    void hashTool()
    {
        const QString tool = QDir(binDir()).filePath(QStringLiteral("orvanta-admin-hash"));
        if (!QFile::exists(tool)) {
            QSKIP("orvanta-admin-hash is not built");
        }
        QProcess process;
        process.start(tool, {kPassword + QLatin1Char(' ')});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QString stored = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        QVERIFY(stored.startsWith(QStringLiteral("pbkdf2-sha256$120000$")));
        const AdminPasswordVerifier verifier(stored);
        QVERIFY(verifier.isConfigured());
        // The argument is hashed exactly as given, its trailing blank included.
        QVERIFY(verifier.verify(kPassword + QLatin1Char(' ')));
        QVERIFY(!verifier.verify(kPassword));

        // Without an argument the password comes from the standard input.
        QProcess fromInput;
        fromInput.start(tool, {});
        QVERIFY(fromInput.waitForStarted());
        fromInput.write(kPassword.toUtf8() + "\n");
        fromInput.closeWriteChannel();
        QVERIFY(fromInput.waitForFinished(30000));
        QCOMPARE(fromInput.exitCode(), 0);
        QVERIFY(
            AdminPasswordVerifier(QString::fromUtf8(fromInput.readAllStandardOutput()).trimmed())
                .verify(kPassword));
    }

    // --- The administration card ---

    void adminCardRefusesWrongPasswordsAndAcceptsTheRightOne()
    {
        host();
        auto* card = new AdminSettingsCard(testVerifier(), m_window);
        m_window->layout()->addWidget(card);
        showHost();
        QVERIFY(!card->isUnlocked());
        QCOMPARE(card->description(), AdminSettingsCard::kLockedDescription);
        QVERIFY(card->passwordField()->echoMode() == QLineEdit::Password);
        auto* wrongLabel = card->findChild<QLabel*>(QStringLiteral("WrongPasswordLabel"));
        QVERIFY(!wrongLabel->isVisible());
        QVERIFY(!card->findChild<QLabel*>(QStringLiteral("NoAdminPasswordLabel"))->isVisible());

        // A wrong one.
        typePassword(card, QStringLiteral("cabinet-2024!"));
        QVERIFY(!submitAndWait(card));
        QVERIFY(card->wrongPasswordShown());
        QVERIFY(wrongLabel->isVisible());
        QCOMPARE(wrongLabel->text(), QStringLiteral("Mot de passe incorrect"));
        QCOMPARE(card->passwordField()->text(), QStringLiteral("cabinet-2024!"));
        // One more character hides the verdict.
        QTest::keyClicks(card->passwordField(), QStringLiteral("x"));
        QVERIFY(!card->wrongPasswordShown());
        QVERIFY(!wrongLabel->isVisible());

        // The right one with a trailing blank.
        typePassword(card, kPassword + QLatin1Char(' '));
        QVERIFY(!submitAndWait(card));
        QVERIFY(card->wrongPasswordShown());
        QVERIFY(!card->isUnlocked());
        // And with a leading one.
        typePassword(card, QLatin1Char(' ') + kPassword);
        QVERIFY(!submitAndWait(card));
        QVERIFY(!card->isUnlocked());

        // Enter submits as "OK" does: a wrong one, then the right one.
        typePassword(card, QStringLiteral("cabinet"));
        QSignalSpy checked(card, &AdminSettingsCard::passwordChecked);
        QTest::keyClick(card->passwordField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, kWaitMs);
        QCOMPARE(checked.at(0).at(0).toBool(), false);
        QVERIFY(card->wrongPasswordShown());
        typePassword(card, kPassword);
        QTest::keyClick(card->passwordField(), Qt::Key_Enter);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 2, kWaitMs);
        QVERIFY(card->isUnlocked());
        QVERIFY(!card->wrongPasswordShown());
        QCOMPARE(card->passwordField()->text(), QString());
        QCOMPARE(card->description(), AdminSettingsCard::kUnlockedDescription);
        QVERIFY(!card->passwordField()->isVisible());
        QStringList labels;
        for (SwitchLine* line : card->switchLines()) {
            QVERIFY(line->isVisible());
            labels.append(line->text());
        }
        QCOMPARE(labels, QStringList({QStringLiteral("Afficher les détails des erreurs HTTP"),
                                      QStringLiteral("Afficher le menu Tests"),
                                      QStringLiteral("Afficher des informations additionnelles"),
                                      QStringLiteral("Afficher l'import legacy")}));
    }

    // The sequence that left "OK" without an answer for a whole session: the shared thread
    // pool held by work that waits (a window capture waiting for its target comes to the
    // front), then "OK". The verdict comes all the same, wrong password then right one.
    void adminOkAnswersWhileTheSharedPoolIsHeld()
    {
        QThreadPool* shared = QThreadPool::globalInstance();
        QSemaphore release;
        QSemaphore started;
        const int threads = shared->maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            shared->start([&release, &started]() {
                started.release();
                release.acquire();
            });
        }
        const auto letGo = qScopeGuard([&]() {
            release.release(threads);
            shared->waitForDone();
        });
        QVERIFY(started.tryAcquire(threads, kWaitMs));

        host();
        auto* card = new AdminSettingsCard(testVerifier(), m_window);
        m_window->layout()->addWidget(card);
        showHost();
        typePassword(card, QStringLiteral("wrong"));
        QVERIFY(!submitAndWait(card));
        QVERIFY(card->wrongPasswordShown());
        QVERIFY(card->okButton()->isEnabled());
        typePassword(card, kPassword);
        QVERIFY(submitAndWait(card));
        QVERIFY(card->isUnlocked());
    }

    void adminSwitchesFollowAndChangeTheUserSettings()
    {
        auto notifier = userSettingsNotifierProvider();
        orvanta::waitFor(notifier->update(std::nullopt, std::nullopt, true));
        host();
        auto* card = new AdminSettingsCard(testVerifier(), m_window);
        m_window->layout()->addWidget(card);
        showHost();
        typePassword(card, kPassword);
        QVERIFY(submitAndWait(card));
        const QList<SwitchLine*> lines = card->switchLines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0]->isChecked(), false);
        QCOMPARE(lines[2]->isChecked(), true);

        // Each switch changes its one flag, at once, and the four are stored.
        QTest::mouseClick(lines[1]->toggle(), Qt::LeftButton);
        QCOMPARE(notifier->state().showTestsMenu, true);
        QCOMPARE(notifier->state().showAdditionalInfos, true);
        QCOMPARE(notifier->state().showHttpErrorDetails, false);
        QTRY_COMPARE_WITH_TIMEOUT(m_preferences->getBool(QStringLiteral("showTestsMenu")),
                                  std::optional<bool>(true), kWaitMs);
        QTest::mouseClick(lines[3], Qt::LeftButton);
        QCOMPARE(notifier->state().showLegacyImport, true);
        QTest::mouseClick(lines[0]->toggle(), Qt::LeftButton);
        QCOMPARE(notifier->state().showHttpErrorDetails, true);
        QTest::mouseClick(lines[2]->toggle(), Qt::LeftButton);
        QCOMPARE(notifier->state().showAdditionalInfos, false);
        QTRY_COMPARE_WITH_TIMEOUT(m_preferences->getBool(QStringLiteral("showAdditionalInfos")),
                                  std::optional<bool>(false), kWaitMs);

        // A change made elsewhere shows at once.
        orvanta::waitFor(notifier->update(false, false, false, false));
        for (SwitchLine* line : lines) {
            QCOMPARE(line->isChecked(), false);
        }
    }

    void adminCardIsLockedAgainOnANewPage()
    {
        writeUserConfig(
            AdminPasswordVerifier::hashPassword(kPassword, QByteArray(16, 'y'), kTestIterations));
        host();
        auto* page = new SettingsPage(m_window);
        m_window->layout()->addWidget(page);
        showHost();
        auto* card = page->findChild<AdminSettingsCard*>();
        QVERIFY(card);
        typePassword(card, kPassword);
        QVERIFY(submitAndWait(card));
        QTest::mouseClick(card->switchLines()[1]->toggle(), Qt::LeftButton);
        delete page;

        auto* again = new SettingsPage(m_window);
        m_window->layout()->addWidget(again);
        auto* lockedCard = again->findChild<AdminSettingsCard*>();
        QVERIFY(!lockedCard->isUnlocked());
        QCOMPARE(lockedCard->description(), AdminSettingsCard::kLockedDescription);
        QVERIFY(lockedCard->switchLines()[1]->isChecked());
    }

    void withoutAConfiguredHashTheCardCannotBeUnlocked()
    {
        host();
        auto* page = new SettingsPage(m_window);
        m_window->layout()->addWidget(page);
        showHost();
        auto* card = page->findChild<AdminSettingsCard*>();
        auto* notice = card->findChild<QLabel*>(QStringLiteral("NoAdminPasswordLabel"));
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), AdminSettingsCard::kNoPasswordConfigured);
        QVERIFY(!card->okButton()->isEnabled());
        card->submit();
        QTest::qWait(50);
        QVERIFY(!card->isUnlocked());
    }

    // --- The page's layout ---

    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("900") << 900 << 1 << 868;
        QTest::newRow("901") << 901 << 2 << 426;
        QTest::newRow("1232") << 1232 << 2 << 592;
        QTest::newRow("400") << 400 << 1 << 368;
    }

    void columns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cardWidth);
        QCOMPARE(SettingsCardsLayout::columnsForWidth(width), columns);
        QCOMPARE(SettingsCardsLayout::cardWidthForWidth(width), cardWidth);

        // Tall enough not to scroll: the available width is the page's.
        host(width, 3000);
        auto* page = new SettingsPage(m_window);
        m_window->layout()->addWidget(page);
        showHost();
        QTRY_COMPARE(page->viewport()->width(), width);
        const QList<QWidget*> cards = page->cards();
        QCOMPARE(cards.size(), 6);
        QVERIFY(qobject_cast<ExternalSourceCaptureSettingsCard*>(cards[0]));
        QVERIFY(qobject_cast<CheckUpdatesCard*>(cards[1]));
        QVERIFY(qobject_cast<GatewayHostSettingsCard*>(cards[2]));
        QVERIFY(qobject_cast<ClearCachedNetworkImagesCard*>(cards[3]));
        QVERIFY(qobject_cast<LogsToolsCard*>(cards[4]));
        QVERIFY(qobject_cast<AdminSettingsCard*>(cards[5]));
        QTRY_COMPARE(cards[0]->geometry().width(), cardWidth);
        for (QWidget* card : cards) {
            QCOMPARE(card->geometry().width(), cardWidth);
        }
        QCOMPARE(cards[0]->geometry().topLeft(), QPoint(16, 16));
        // The gateway's card has no height but keeps its cell.
        QCOMPARE(cards[2]->geometry().height(), 0);
        for (int i = 1; i < cards.size(); ++i) {
            const QRect cell = cards[i]->geometry();
            if (columns == 1) {
                QCOMPARE(cell.x(), 16);
                QCOMPARE(cell.y(), cards[i - 1]->geometry().bottom() + 1 + 16);
            } else {
                QCOMPARE(cell.x(), 16 + (i % 2) * (cardWidth + 16));
                if (i % 2 == 1) {
                    QCOMPARE(cell.y(), cards[i - 1]->geometry().y());
                } else {
                    QVERIFY(cell.y() > cards[i - 1]->geometry().bottom());
                    QVERIFY(cell.y() > cards[i - 2]->geometry().bottom());
                }
            }
        }
    }

    // --- The picture cache card ---

    void imageCacheCard_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }

    void imageCacheCard()
    {
        QFETCH(bool, confirm);
        QTemporaryDir folder;
        NetworkImageCacheOptions options;
        options.directory = folder.filePath(QStringLiteral("images"));
        auto cache = std::make_shared<NetworkImageCache>(options);
        NetworkImageCache::setInstance(cache);
        testing::FakeHttpServer server;
        QVERIFY(server.listen());
        server.setAnswer(
            QStringLiteral("GET"), QStringLiteral("/t"),
            testing::FakeHttpAnswer::bytes(200, testing::makeSampleJpeg(QSize(20, 20), Qt::red),
                                           QStringLiteral("image/jpeg")));
        const QString address = server.baseUrl() + QStringLiteral("/t");
        orvanta::waitFor(cache->getImage(address));

        host();
        auto* card = new ClearCachedNetworkImagesCard(m_window);
        m_window->layout()->addWidget(card);
        showHost();
        QCOMPARE(card->button()->text(), QStringLiteral("Supprimer le cache"));
        QVERIFY(card->button()->isEnabled());
        QSignalSpy finished(card, &ClearCachedNetworkImagesCard::finished);
        QTest::mouseClick(card->button(), Qt::LeftButton);
        CardDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->findChild<CardDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->titleLabel()->text(), ClearCachedNetworkImagesCard::kDialogTitle);
        QTest::mouseClick(
            dialog->button(confirm ? QStringLiteral("Supprimer") : QStringLiteral("Annuler")),
            Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!card->isBusy());
        QCOMPARE(card->button()->text(), QStringLiteral("Supprimer le cache"));
        QCOMPARE(QFileInfo::exists(cache->filePathFor(address)), !confirm);
        QCOMPARE(cache->memoryImage(address).isNull(), confirm);
        ToastHost* toastHost = ToastHost::forWidget(card);
        if (confirm) {
            QVERIFY(toastHost->snackBar());
            QCOMPARE(toastHost->snackBar()->text(), QStringLiteral("Cache des images supprimé."));
        } else {
            QVERIFY(!toastHost->snackBar());
        }
        NetworkImageCache::setInstance({});
    }

    // --- The updates card ---

    void updatesCardHidesThePanelWhileAnyCheckRuns()
    {
        m_permissionGranted = false;
        host();
        auto* card = new CheckUpdatesCard(m_window, 100);
        // Watched from its creation: on a loaded machine showing the window can take longer
        // than the first pause.
        QSignalSpy finished(card, &CheckUpdatesCard::permissionCheckFinished);
        m_window->layout()->addWidget(card);
        auto* panel = card->findChild<QWidget*>(QStringLiteral("PermissionWarningPanel"));
        // Granted until the first answer, and no panel during the first pause.
        QVERIFY(card->permissionCheckRunning());
        QVERIFY(card->permissionGranted());
        QVERIFY(!card->warningPanelShown());
        QCOMPARE(m_permissionChecks, 0);
        showHost();

        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, kWaitMs);
        QVERIFY(!card->permissionGranted());
        QVERIFY(panel->isVisible());
        // The required-actions state was asked first, so the home frame's badge agrees.
        QCOMPARE(requiredActionsProvider()->state(), true);
        for (const QString& text :
             {QStringLiteral("Autorisation requise"),
              QStringLiteral(
                  "Pour installer les mises à jour, MacOS nécessite une permission spéciale."),
              QStringLiteral("CHEMIN D'ACTIVATION :"),
              QStringLiteral(
                  "Réglages Système > Confidentialité et sécurité > Gestion des applications"),
              QStringLiteral("Instructions :"),
              QStringLiteral("1. Cliquez sur le bouton \"+\" en bas de la liste.\n2. Sélectionnez "
                             "\"Orvanta\".\n3. Assurez-vous que l'interrupteur est activé.")}) {
            bool found = false;
            for (QLabel* label : panel->findChildren<QLabel*>()) {
                found = found || label->text() == text;
            }
            QVERIFY2(found, qPrintable(text));
        }

        QTest::mouseClick(
            panel->findChild<QPushButton*>(QStringLiteral("OpenPermissionSettingsButton")),
            Qt::LeftButton);
        QTRY_COMPARE(m_openSettingsCalls, 1);

        // "Vérifier" runs the check again; the panel hides while it runs.
        m_permissionGranted = true;
        QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("RecheckPermissionButton")),
                          Qt::LeftButton);
        QVERIFY(card->permissionCheckRunning());
        QVERIFY(!panel->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 2, kWaitMs);
        QVERIFY(card->permissionGranted());
        QVERIFY(!panel->isVisible());
        QCOMPARE(requiredActionsProvider()->state(), false);
    }

    void updatesCardWithoutThePermissionsPlugin()
    {
        BinaryMessenger::instance().setMethodCallHandler(kPermissionsChannel, {});
        host();
        auto* card = new CheckUpdatesCard(m_window, 10);
        // Watched from its creation: the check may end while the window is being shown.
        QSignalSpy finished(card, &CheckUpdatesCard::permissionCheckFinished);
        m_window->layout()->addWidget(card);
        showHost();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, kWaitMs);
        QVERIFY(card->permissionGranted());
        QVERIFY(!card->warningPanelShown());
    }

    void updatesCardChannel()
    {
        QVERIFY(orvanta::waitFor(
            m_preferences->setString(QStringLiteral("update_channel"), QStringLiteral("beta"))));
        host();
        auto* card = new CheckUpdatesCard(m_window, 10);
        m_window->layout()->addWidget(card);
        showHost();
        auto* box = card->findChild<QComboBox*>(QStringLiteral("UpdateChannelBox"));
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("Stable"));
        QCOMPARE(box->itemText(1), QStringLiteral("Beta"));
        QTRY_COMPARE(card->channel(), QStringLiteral("beta"));
        QCOMPARE(box->currentText(), QStringLiteral("Beta"));

        // Choosing stores the channel, then points the framework at its feed.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(card->channel(), QStringLiteral("stable"), kWaitMs);
        QCOMPARE(box->currentText(), QStringLiteral("Stable"));
        QCOMPARE(m_preferences->getString(QStringLiteral("update_channel")),
                 std::optional<QString>(QStringLiteral("stable")));
        QCOMPARE(m_updaterCalls.size(), 1);
        QCOMPARE(m_updaterCalls[0].method, QStringLiteral("setFeedURL"));
        QCOMPARE(m_updaterCalls[0].arguments.toMap().value(QStringLiteral("feedURL")).toString(),
                 AutoUpdaterService::feedUrl(QStringLiteral("stable")));

        // The manual check asks the framework for a check in the foreground.
        QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("CheckForUpdatesButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(m_updaterCalls.size(), 2);
        QCOMPARE(m_updaterCalls[1].method, QStringLiteral("checkForUpdates"));

        // With the mouse: the list opens tall enough for both entries, and "Beta" takes a
        // click.
        box->showPopup();
        QAbstractItemView* list = box->view();
        QTRY_VERIFY(list->isVisible());
        QTest::qWait(100);
        QVERIFY(saveScreenshot(list->window(), QStringLiteral("update_channel_list.png")));
        const QRect beta = list->visualRect(box->model()->index(1, 0));
        QVERIFY2(list->viewport()->rect().contains(beta),
                 qPrintable(QStringLiteral("entry %1,%2 %3x%4 in a list %5 px high")
                                .arg(beta.x())
                                .arg(beta.y())
                                .arg(beta.width())
                                .arg(beta.height())
                                .arg(list->viewport()->height())));
        QVERIFY(beta.height() >= 32);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, beta.center());
        QTRY_COMPARE_WITH_TIMEOUT(card->channel(), QStringLiteral("beta"), kWaitMs);
        QCOMPARE(box->currentText(), QStringLiteral("Beta"));
    }

    // Scrolling the page with the wheel at the smallest window: the channel box passing under
    // the pointer takes none of it (neither the channel nor its feed changes) and the page goes
    // on scrolling. Once the box has the keyboard, the wheel chooses in it.
    void wheelOverTheChannelBoxScrollsThePage()
    {
        AppThemeData::apply(qApp);
        host(640, 360);
        auto* page = new SettingsPage(m_window);
        m_window->layout()->addWidget(page);
        showHost();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        auto* card = page->findChild<CheckUpdatesCard*>();
        QCOMPARE(card->channel(), QStringLiteral("stable"));
        auto* box = card->findChild<QComboBox*>(QStringLiteral("UpdateChannelBox"));
        QCOMPARE(box->currentText(), QStringLiteral("Stable"));
        QScrollBar* scroll = page->verticalScrollBar();

        // The box under the pointer, with page left to scroll below it.
        page->ensureWidgetVisible(box, 0, 40);
        QTRY_VERIFY(page->viewport()->rect().contains(
            QRect(box->mapTo(page->viewport(), QPoint(0, 0)), box->size())));
        const QPoint pointer = box->mapTo(m_window, box->rect().center());
        QCOMPARE(m_window->childAt(pointer)->window(), m_window);
        QVERIFY(box->isAncestorOf(m_window->childAt(pointer)) || m_window->childAt(pointer) == box);
        const int before = scroll->value();
        QVERIFY(before < scroll->maximum());
        for (int notch = 0; notch < 3; ++notch) {
            wheelAt(m_window, pointer, -1);
        }
        QCOMPARE(box->currentText(), QStringLiteral("Stable"));
        QCOMPARE(card->channel(), QStringLiteral("stable"));
        QVERIFY(m_updaterCalls.isEmpty());
        QVERIFY2(scroll->value() > before,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(scroll->value())));
        QVERIFY(!box->hasFocus());
        QVERIFY(saveScreenshot(m_window, QStringLiteral("settings_wheel_640x360.png")));

        // Tab gives it the keyboard: now the wheel chooses "Beta", which is stored and points the
        // feed at its channel, once (the wheel before stored nothing).
        page->ensureWidgetVisible(box, 0, 40);
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        const int focusedAt = scroll->value();
        wheelOver(box, -1);
        QCOMPARE(box->currentText(), QStringLiteral("Beta"));
        QCOMPARE(scroll->value(), focusedAt);
        QTRY_COMPARE_WITH_TIMEOUT(card->channel(), QStringLiteral("beta"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_updaterCalls.size(), 1, kWaitMs);
        QCOMPARE(m_preferences->getString(QStringLiteral("update_channel")),
                 std::optional<QString>(QStringLiteral("beta")));
        QCOMPARE(m_updaterCalls[0].method, QStringLiteral("setFeedURL"));
        QCOMPARE(m_updaterCalls[0].arguments.toMap().value(QStringLiteral("feedURL")).toString(),
                 AutoUpdaterService::feedUrl(QStringLiteral("beta")));
    }

    // --- The logs card ---

    void logsCard()
    {
        auto failing = std::make_shared<FailingLatestLog>();
        sl().registerSingleton<ILogRepository>(failing);
        host();
        auto* card = new LogsToolsCard(m_window);
        m_window->layout()->addWidget(card);
        showHost();
        QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("OpenLogsFolderButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(failing->openLogsFolderCalls(), 1);

        QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("OpenLatestLogButton")),
                          Qt::LeftButton);
        ToastHost* toastHost = ToastHost::forWidget(card);
        QTRY_VERIFY(toastHost->snackBar());
        QCOMPARE(failing->openLatestLogFileCalls(), 1);
        QCOMPARE(toastHost->snackBar()->text(), QStringLiteral("Aucun fichier de log trouvé"));
        QCOMPARE(toastHost->snackBar()->background(), AppThemeData::error());
    }

    void logsButtonsWrapWhenNarrow()
    {
        host(600, 400);
        auto* card = new LogsToolsCard(m_window);
        m_window->layout()->addWidget(card);
        showHost();
        auto* folder = card->findChild<QPushButton*>(QStringLiteral("OpenLogsFolderButton"));
        auto* latest = card->findChild<QPushButton*>(QStringLiteral("OpenLatestLogButton"));
        QTRY_COMPARE(latest->y(), folder->y());
        QCOMPARE(latest->x(), folder->geometry().right() + 1 + 8);

        m_window->resize(260, 400);
        QTRY_VERIFY(latest->y() >= folder->geometry().bottom() + 1 + 8);
        QCOMPARE(latest->x(), folder->x());
        QVERIFY(card->height() >= card->sizeHint().height() - 1);
    }

    // --- Looks ---

    // Long texts size their dialog or snack bar, at the usual window size and at the smallest
    // the application allows: the cache card's confirmation, the editor's unsaved-changes
    // dialog and the capture error snack bar (which can be closed).
    void longTextsAreNeverCut_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("640 x 360") << QSize(640, 360);
    }

    void longTextsAreNeverCut()
    {
        QFETCH(QSize, window);
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        AppThemeData::apply(qApp);
        host(window.width(), window.height());
        auto* card = new ClearCachedNetworkImagesCard(m_window);
        m_window->layout()->addWidget(card);
        showHost();
        const auto wholeTexts = [this](QWidget* within) {
            for (QLabel* label : within->findChildren<QLabel*>()) {
                if (!label->isVisible() || label->text().isEmpty()) {
                    continue;
                }
                const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                                     : label->sizeHint().height();
                const bool tooNarrow =
                    !label->wordWrap() && label->sizeHint().width() > label->width();
                if (needed > label->height() || tooNarrow) {
                    qWarning("cut: %s (%d x %d, needs %d)", qPrintable(label->text()),
                             label->width(), label->height(), needed);
                    return false;
                }
                const QRect onWindow(label->mapTo(m_window, QPoint(0, 0)), label->size());
                if (!m_window->rect().contains(onWindow)) {
                    return false;
                }
            }
            return true;
        };

        QTest::mouseClick(card->button(), Qt::LeftButton);
        CardDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->findChild<CardDialog*>()) && dialog->isVisible());
        QTRY_VERIFY(wholeTexts(dialog->card()));
        QVERIFY(saveScreenshot(m_window, QStringLiteral("cache_dialog_%1.png").arg(size)));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!m_window->findChild<CardDialog*>());

        QCoro::Task<bool> leaving =
            EditorCloseDialog::ask(m_window, ImageEditorWidget::editorConfig().texts,
                                   ImageEditorWidget::editorConfig().theme);
        EditorCloseDialog* unsaved = nullptr;
        QTRY_VERIFY((unsaved = m_window->findChild<EditorCloseDialog*>()) && unsaved->isVisible());
        QTRY_VERIFY(wholeTexts(unsaved->card()));
        QVERIFY(saveScreenshot(m_window, QStringLiteral("unsaved_changes_%1.png").arg(size)));
        QTest::keyClick(unsaved, Qt::Key_Escape);
        QCOMPARE(orvanta::waitFor(std::move(leaving)), false);

        ToastHost* toasts = ToastHost::forWidget(card);
        ToastSnackBar* bar =
            toasts->showSnackBar(CaptureImageTooSmallException(
                                     QStringLiteral("Logiciel de radiographie du cabinet"), 500)
                                     .message(),
                                 ToastSnackBar::kUntilDismissed);
        bar->setAction(QStringLiteral("Paramètres"), []() {});
        QTRY_VERIFY(bar->actionButton()->isVisible());
        QTRY_VERIFY(wholeTexts(bar));
        QVERIFY(bar->closeButton());
        QCOMPARE(bar->closeButton()->toolTip(), QStringLiteral("Fermer"));
        QVERIFY(saveScreenshot(m_window, QStringLiteral("capture_snack_bar_%1.png").arg(size)));
        QPointer<ToastSnackBar> guard(bar);
        QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!guard);
    }

    void screenshots()
    {
        writeUserConfig(
            AdminPasswordVerifier::hashPassword(kPassword, QByteArray(16, 'z'), kTestIterations));
        m_permissionGranted = false;
        host(1180, 860);
        AppThemeData::apply(qApp);
        m_window->setPalette(qApp->palette());
        auto* page = new SettingsPage(m_window);
        m_window->layout()->addWidget(page);
        showHost();
        auto* updates = page->findChild<CheckUpdatesCard*>();
        QTRY_VERIFY_WITH_TIMEOUT(updates->warningPanelShown(), kWaitMs);
        auto* admin = page->findChild<AdminSettingsCard*>();
        typePassword(admin, QStringLiteral("nope"));
        QVERIFY(!submitAndWait(admin));
        QTest::qWait(100);
        QVERIFY(saveScreenshot(m_window, QStringLiteral("settings_two_columns.png")));

        typePassword(admin, kPassword);
        QVERIFY(submitAndWait(admin));
        QTest::mouseClick(admin->switchLines()[1]->toggle(), Qt::LeftButton);
        m_window->resize(720, 1300);
        QTest::qWait(150);
        QVERIFY(saveScreenshot(m_window, QStringLiteral("settings_one_column.png")));
    }
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
