#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/toast_host.h"
#include "src/app/page_factories.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/features/home/presentation/widgets/home_app_bar.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/regroup_analyzed_media_use_case.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_page.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_root_page.h"
#include "src/features/media/mass_import/presentation/state/mass_import_data_controller.h"
#include "src/features/media/mass_import/presentation/state/mass_import_providers.h"
#include "src/features/media/mass_import/presentation/widgets/mass_import_group_card.h"
#include "src/features/media/mass_import/presentation/widgets/mass_media_image_widget.h"
#include "src/features/media/mass_import/presentation/widgets/mass_media_widget.h"
#include "src/features/media/mass_import/presentation/widgets/patient_selection_side_sheet.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "tests/features/legacy_import/legacy_import_test_support.h"
#include "tests/features/media/mass_import/mass_import_service_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const QDateTime kStart(QDate(2024, 5, 6), QTime(9, 0));

template <typename T> T* findVisible(const QString& name = {})
{
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* typed = qobject_cast<T*>(widget);
        if (typed && typed->isVisible() && (name.isEmpty() || typed->objectName() == name)) {
            return typed;
        }
    }
    return nullptr;
}
} // namespace

class TestMassImportPage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_shotsDir;
    std::unique_ptr<LegacyImportEnvironment> m_env;
    std::shared_ptr<ScriptedGroupingService> m_grouping;
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;
    HomeAppBar* m_appBar = nullptr;

    void shoot(const QString& name)
    {
        QCoreApplication::processEvents();
        QVERIFY(m_window->grab().save(QDir(m_shotsDir).filePath(name + ".png")));
    }

    bool allTilesLoaded(MassImportPage* page)
    {
        for (MassImportGroupCard* card : page->cards()) {
            for (MassMediaWidget* tile : card->tiles()) {
                if (!tile->imageWidget()->isLoaded()) {
                    return false;
                }
            }
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_shotsDir = qEnvironmentVariable("ORVANTA_SHOTS_DIR", m_dir.filePath("shots"));
        QDir().mkpath(m_shotsDir);
    }

    void init()
    {
        AppScope::instance().clear();
        m_env = std::make_unique<LegacyImportEnvironment>(m_dir.filePath("prefs.ini"));
        m_env->server().setSuffixUploadNames(false);
        m_grouping = std::make_shared<ScriptedGroupingService>();
        auto files = std::make_shared<MassImportMediaRepositoryImpl>();
        sl().registerSingleton<LoadAndGroupLocalMediaUseCase>(
            std::make_shared<LoadAndGroupLocalMediaUseCase>(files, m_grouping));
        sl().registerSingleton<RegroupAnalyzedMediaUseCase>(
            std::make_shared<RegroupAnalyzedMediaUseCase>(m_grouping));
        installMassImportPage();
        AppThemeData::apply(qApp);
        m_window = new QWidget();
        m_window->resize(1200, 800);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_navigator = new Navigator(m_window);
        layout->addWidget(m_navigator);
        new ToastHost(m_window);
        auto* home = new QWidget(m_navigator);
        auto* homeLayout = new QVBoxLayout(home);
        homeLayout->setContentsMargins(0, 0, 0, 0);
        m_appBar = new HomeAppBar(home);
        homeLayout->addWidget(m_appBar);
        homeLayout->addStretch(1);
        auto pushed = m_navigator->push(home);
        Q_UNUSED(pushed);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        MassImportRootPage::setFolderChooser({});
        HomeAppBar::setMassImportPageFactory({});
        delete m_window;
        m_window = nullptr;
        AppScope::instance().clear();
        m_env.reset();
    }

    void proposesNamesFromTheQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("firstName");
        QTest::newRow("three words") << "Dupont Jean Marc"
                                     << "Dupont"
                                     << "Jean Marc";
        QTest::newRow("one word") << "Dupont"
                                  << "Dupont"
                                  << "";
        QTest::newRow("blanks only") << "   "
                                     << ""
                                     << "";
        QTest::newRow("runs of blanks and a tab") << "  Le\tGoff   Anne "
                                                  << "Le"
                                                  << "Goff Anne";
    }
    void proposesNamesFromTheQuery()
    {
        QFETCH(QString, query);
        QFETCH(QString, lastName);
        QFETCH(QString, firstName);
        const auto [last, first] = PatientSelectionBody::proposedNames(query);
        QCOMPARE(last, lastName);
        QCOMPARE(first, firstName);
    }

    void offersPatientsByQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<bool>("createRow");
        QTest::newRow("empty") << "" << QStringList{"Dupont Jean", "Martin Claire", "dupont Zoé"}
                               << false;
        QTest::newRow("other case of a full name")
            << "MARTIN CLAIRE" << QStringList{"Martin Claire"} << false;
        QTest::newRow("part of names")
            << "dupont" << QStringList{"Dupont Jean", "dupont Zoé"} << true;
        QTest::newRow("nobody") << "Curie" << QStringList{} << true;
    }
    void offersPatientsByQuery()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, offered);
        QFETCH(bool, createRow);
        const QDateTime date(QDate(2024, 1, 2), QTime(9, 0));
        PatientSelectionBody body({PatientEntity{"3", "Zoé", "dupont", date},
                                   PatientEntity{"2", "Claire", "Martin", date},
                                   PatientEntity{"1", "Jean", "Dupont", date}},
                                  AppScope::instance(), m_window);
        body.searchField()->setText(query);
        QStringList names;
        for (const PatientEntity& patient : body.offeredPatients()) {
            names.append(patient.fullName());
        }
        QCOMPARE(names, offered);
        QCOMPARE(body.showsCreateRow(), createRow);
        QCOMPARE(body.list()->count(), offered.size() + (createRow ? 1 : 0));
        body.clearButton()->click();
        QCOMPARE(body.offeredPatients().size(), 3);
        QVERIFY(!body.showsCreateRow());
    }

    void columnsFollowTheWindowWidth_data()
    {
        QTest::addColumn<int>("widthPx");
        QTest::addColumn<int>("columns");
        QTest::newRow("299") << 299 << 2;
        QTest::newRow("500") << 500 << 3;
        QTest::newRow("1000") << 1000 << 5;
        QTest::newRow("1400") << 1400 << 6;
    }
    void columnsFollowTheWindowWidth()
    {
        QFETCH(int, widthPx);
        QFETCH(int, columns);
        QCOMPARE(MassImportGroupCard::columnsForWidth(widthPx), columns);
    }

    void importsAFolderFromTheHomeBar()
    {
        const PracticePatient dupont = m_env->server().addPatient(kLegacyUserId, "Jean", "Dupont");
        const PracticePatient martin =
            m_env->server().addPatient(kLegacyUserId, "Claire", "Martin");
        auto patients = AppScope::instance().read(patientListNotifierProvider());
        QTRY_VERIFY(patients->state().hasData());

        QDir folder(m_dir.path());
        QVERIFY(folder.mkpath("camera") && folder.cd("camera"));
        QList<QStringList> groups;
        for (int g = 0; g < 2; ++g) {
            QStringList paths;
            for (int i = 0; i < 4; ++i) {
                paths.append(writeCameraPicture(folder, kStart.addSecs(g * 7200 + i * 60)));
            }
            m_grouping->splits.insert(QFileInfo(paths.first()).fileName());
            groups.append(paths);
        }
        m_grouping->hints.insert(QFileInfo(groups.at(0).first()).fileName(), "dupont jean");
        const QString folderPath = folder.path();
        MassImportRootPage::setFolderChooser(
            [folderPath](QWidget*) -> QCoro::Task<std::optional<QString>> {
                co_return folderPath;
            });

        QTest::mouseClick(m_appBar->massImportButton(), Qt::LeftButton);
        QPointer<MassImportRootPage> root;
        QTRY_VERIFY((root = findVisible<MassImportRootPage>()));
        QTRY_VERIFY(m_navigator->currentPage() == root && !root->graphicsEffect());
        shoot("01-home");

        QTest::mouseClick(root->chooseFolderButton(), Qt::LeftButton);
        QTRY_VERIFY(root->importPage() && root->importPage()->dataController()->state().ready());
        MassImportPage* page = root->importPage();
        QCOMPARE(page->cards().size(), 2);
        QTRY_VERIFY(allTilesLoaded(page));
        QCOMPARE(page->cards().at(0)->patientButton()->text(), "Dupont Jean");
        QCOMPARE(page->cards().at(1)->patientButton()->text(), "Choisir un patient");
        QVERIFY(!page->transferButton()->isEnabled());
        shoot("02-groups");

        // The split picture's info dialog shows its recognised text.
        MassMediaWidget* splitTile = page->cards().at(0)->tiles().at(0);
        QVERIFY(splitTile->media().isSplitTrigger);
        QPointer<ScrimDialog> info = splitTile->showInfoDialog();
        QTRY_VERIFY(info && info->isVisible());
        QVERIFY(findVisible<QPushButton>("CopyOcrButton"));
        shoot("02b-info");
        info->accept();
        QTRY_VERIFY(!info || !info->isVisible());

        QTest::mouseClick(page->cards().at(1)->patientButton(), Qt::LeftButton);
        PatientSelectionSideSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = findVisible<PatientSelectionSideSheet>()));
        QTest::keyClicks(sheet->body()->searchField(), "mar");
        QTRY_COMPARE(sheet->body()->offeredPatients().size(), 1);
        QVERIFY(sheet->body()->showsCreateRow());
        QTRY_COMPARE(sheet->sheet()->x(), m_window->width() - PatientSelectionSideSheet::kWidthPx);
        shoot("03-side-sheet");
        QListWidget* list = sheet->body()->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QTRY_COMPARE(page->cards().at(1)->patientButton()->text(), "Martin Claire");
        QTRY_VERIFY(!findVisible<PatientSelectionSideSheet>());

        for (MassImportGroupCard* card : page->cards()) {
            QTest::mouseClick(card->selectionBox(), Qt::LeftButton);
        }
        QTRY_COMPARE(page->countsLabel()->text(), "6 sélectionné(s) · 2 groupe(s) · 2 patient(s)");
        QVERIFY(page->transferButton()->isEnabled());
        shoot("04-selected");

        QTest::mouseClick(page->transferButton(), Qt::LeftButton);
        QPushButton* yes = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((yes = findVisible<QPushButton>("DeleteOriginalsButton")), 15000);
        shoot("05-result");
        QTest::mouseClick(yes, Qt::LeftButton);
        QTRY_VERIFY(!QFile::exists(groups.at(1).at(3)));
        QTRY_VERIFY(page->dataController()->state().ready() &&
                    page->dataController()->state().ready()->groupContexts.isEmpty());
        shoot("06-after-deletion");

        for (const QStringList& paths : groups) {
            for (const QString& path : paths) {
                QVERIFY2(!QFile::exists(path), qPrintable(path));
            }
        }
        const auto uploads = m_env->server().requestsFor(FakePracticeServer::routeUploadMedia());
        QCOMPARE(uploads.size(), 6);
        for (int i = 0; i < 6; ++i) {
            const int g = i / 3;
            QCOMPARE(uploads.at(i).parameters.value("patientId").toString(),
                     g == 0 ? dupont.id : martin.id);
            QCOMPARE(*uploads.at(i).parts.first().fileName,
                     QFileInfo(groups.at(g).at(i % 3 + 1)).fileName());
            QCOMPARE(uploads.at(i).answeredStatus, 200);
        }

        // Back to the picking view, then back home.
        QTest::mouseClick(root->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!root->importPage());
        QVERIFY(!AppScope::instance().peek(massImportDataControllerProvider()));
        QTest::mouseClick(root->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!root);
    }
};

QTEST_MAIN(TestMassImportPage)
#include "tst_mass_import_page_xvfb.moc"
