// The patient gateway on a real X server, with the real window capture and text recognition
// plug-ins: another program's window (its own WM_CLASS) shows a patient's name; the user
// points the settings card at it and draws the area around the name; then a click on
// "Passerelle pour patient" opens that patient's page from a list that also holds a patient
// of a close name, and an unknown name opens the creation dialog with the names filled in.
#include "tests/features/home/patient_gateway_test_support.h"
#include "tests/features/image_processing/capture_test_support.h"
#include "tests/native_plugins/x11_test_display.h"

#include "engine/plugin_registry.h"
#include "native_plugins/scopelet/linux/scopelet_plugin.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/home/presentation/widgets/account_menu.h"
#include "src/features/home/presentation/widgets/titled_page.h"
#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/match_patient_from_capture_ocr_use_case.h"
#include "src/features/image_processing/external_source_capture/presentation/utils/capture_area_geometry.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/capture_drawing_area.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/external_source_capture_config_dialog.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/external_source_capture_settings_card.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/saved_preview_with_overlay.h"
#include "src/features/patient/presentation/dialogs/create_patient_dialog.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "testing/widgets/pointer_gestures.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

const QByteArray kHelperClass = "DossierPatient";
const QByteArray kHelperTitle = "Dossier Patient";
const QRect kHelperGeometry(1110, 60, 800, 560);
const QRect kAppGeometry(0, 0, 1100, 780);
// Recognition shares the machine with other tests: its waits are generous.
constexpr int kWaitMs = 20000;

// Around the name that patientFormPicture writes, with some room, in fractions of the window.
const QRectF kDrawnArea(QPointF(0.03, 0.14), QPointF(0.9, 0.36));

// Notes when a widget is painted for the first time after arm().
class FirstPaintWatch : public QObject {
public:
    QElapsedTimer* clock = nullptr;
    qint64 paintedAtMs = -1;

    void arm(QWidget* widget)
    {
        paintedAtMs = -1;
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && paintedAtMs < 0) {
            paintedAtMs = clock->elapsed();
            watched->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

class TestPatientGatewayXvfb : public QObject {
    Q_OBJECT

private:
    PluginRegistry m_registry;
    std::unique_ptr<TestDisplay> m_display;
    xcb_window_t m_helper = XCB_WINDOW_NONE;
    std::unique_ptr<PatientGatewayFixture> m_fixture;

    void showName(const QString& name)
    {
        m_display->setPicture(m_helper, patientFormPicture(kHelperGeometry.size(), name));
    }

    bool backHome()
    {
        Navigator* navigator = m_fixture->navigator();
        navigator->popUntil([this](QWidget* page) { return page == m_fixture->home(); });
        return QTest::qWaitFor(
            [&]() {
                return navigator->currentPage() == m_fixture->home() &&
                       !navigator->currentPage()->graphicsEffect();
            },
            kWaitMs);
    }

    bool settle()
    {
        // The page's fade-in ends before the picture is taken.
        return QTest::qWaitFor(
            [this]() { return !m_fixture->navigator()->currentPage()->graphicsEffect(); }, kWaitMs);
    }

    PatientDetailPage* waitPatientPage(const QString& patientId)
    {
        PatientDetailPage* page = nullptr;
        (void)QTest::qWaitFor(
            [&]() {
                page = m_fixture->patientPage();
                return page && page->patient().id == patientId;
            },
            kWaitMs);
        return page && page->patient().id == patientId ? page : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppThemeData::apply(qApp);
        ScopeletPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("ScopeletPlugin")).get());
        GlyphwellPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("GlyphwellPlugin")).get());

        // The other program: a raw window of its own class that the X server paints itself.
        m_display = std::make_unique<TestDisplay>();
        QVERIFY(m_display->isOpen());
        m_helper = m_display->createWindow(
            m_display->root(), kHelperGeometry,
            patientFormPicture(kHelperGeometry.size(), QStringLiteral("DUPONT Jean")), kHelperClass,
            kHelperTitle);
        m_display->map(m_helper);
        m_display->sync();

        m_fixture = std::make_unique<PatientGatewayFixture>();
        QVERIFY(m_fixture->patients().isListening());
        m_fixture->addPatients();
        QVERIFY(m_fixture->openHome(kAppGeometry));
        m_fixture->window()->setPalette(qApp->palette());
        const auto list = AppScope::instance().read(patientListNotifierProvider());
        QTRY_VERIFY_WITH_TIMEOUT(list->state().hasData(), kWaitMs);
        QCOMPARE(list->state().value().size(), 3);
    }

    // From the account menu to the settings card, then the dialog: choose the other program,
    // draw the rectangle around the name on its live picture, save.
    void configureThroughTheSettingsCard()
    {
        AccountMenu* account = m_fixture->home()->appBar()->accountMenu();
        QTest::mouseClick(account->button(), Qt::LeftButton);
        QMenu* menu = account->menu();
        QVERIFY(menu);
        QAction* settings = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Paramètres")) {
                settings = action;
            }
        }
        QVERIFY(settings);
        menu->hide();
        settings->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->navigator()->depth(), 2, kWaitMs);
        auto* page = qobject_cast<TitledPage*>(m_fixture->navigator()->currentPage());
        QVERIFY(page);
        auto* card = page->findChild<ExternalSourceCaptureSettingsCard*>();
        QVERIFY(card);
        // Any X client may read the screen: the permission is granted, nothing is stored yet.
        QTRY_VERIFY_WITH_TIMEOUT(card->configureButton()->isVisible(), kWaitMs);
        QVERIFY(!card->body()->findChild<SavedPreviewWithOverlay*>());
        QVERIFY(
            saveScreenshot(m_fixture->window(), QStringLiteral("gateway_card_unconfigured.png")));

        QTest::mouseClick(card->configureButton(), Qt::LeftButton);
        auto* dialog = m_fixture->waitDialog<ExternalSourceCaptureConfigDialog>(kWaitMs);
        QVERIFY(dialog);
        QComboBox* picker = dialog->applicationPicker();
        QTRY_VERIFY_WITH_TIMEOUT(picker->findText(QString::fromUtf8(kHelperTitle)) >= 0, kWaitMs);
        const int helperIndex = picker->findText(QString::fromUtf8(kHelperTitle));

        // Chosen from the open drop-down, as a person does; the window is taken at once.
        picker->showPopup();
        QAbstractItemView* view = picker->view();
        QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), kWaitMs);
        const QRect item = view->visualRect(view->model()->index(helperIndex, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), kWaitMs);
        QCOMPARE(picker->currentIndex(), helperIndex);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->capture().has_value() && !dialog->isCapturing(), kWaitMs);
        const QImage taken = QImage::fromData(*dialog->capture(), "PNG");
        QCOMPARE(taken.size(), kHelperGeometry.size());
        // The window's own pixels: white form, dark band on top.
        QCOMPARE(taken.pixelColor(taken.width() / 2, taken.height() - 10), QColor(Qt::white));
        QCOMPARE(taken.pixelColor(5, 5), QColor(0x1E, 0x3A, 0x5F));
        QVERIFY(!dialog->saveButton()->isEnabled());

        CaptureDrawingArea* area = dialog->drawingArea();
        const QRectF fitted =
            fittedPictureRect(QSizeF(area->size()), taken.width(), taken.height());
        const auto inPicture = [&](QPointF fraction) {
            return fitted.topLeft() +
                   QPointF(fraction.x() * fitted.width(), fraction.y() * fitted.height());
        };
        pointerDrag(area, inPicture(kDrawnArea.topLeft()), inPicture(kDrawnArea.bottomRight()));
        QVERIFY(area->rectangle());
        QVERIFY(dialog->saveButton()->isEnabled());
        QVERIFY(
            saveScreenshot(m_fixture->window(), QStringLiteral("gateway_dialog_drawn_area.png")));

        QSignalSpy loaded(card, &ExternalSourceCaptureSettingsCard::loaded);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_fixture->window()->findChild<ExternalSourceCaptureConfigDialog*>(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, kWaitMs);
        const auto repository = sl().get<IExternalSourceCaptureRepository>();
        const std::optional<TargetAppEntity> target = orvanta::waitFor(repository->loadTargetApp());
        QCOMPARE(target, std::optional<TargetAppEntity>(TargetAppEntity{
                             QString::fromUtf8(kHelperTitle), QString::fromUtf8(kHelperClass)}));
        const std::optional<CaptureAreaEntity> stored =
            orvanta::waitFor(repository->loadCaptureArea());
        QVERIFY(stored);
        QVERIFY2(qAbs(stored->x - kDrawnArea.x()) < 0.01 &&
                     qAbs(stored->y - kDrawnArea.y()) < 0.01 &&
                     qAbs(stored->w - kDrawnArea.width()) < 0.01 &&
                     qAbs(stored->h - kDrawnArea.height()) < 0.01,
                 qPrintable(stored->toString()));
        QVERIFY(QFile::exists(ExternalSourceCaptureConfigDialog::previewFilePath()));
        QVERIFY(card->body()->findChild<SavedPreviewWithOverlay*>(
            QStringLiteral("CaptureAreaPreview")));
        QVERIFY(saveScreenshot(m_fixture->window(), QStringLiteral("gateway_card_configured.png")));

        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        QVERIFY(backHome());
    }

    // The name in the other window is Jean Dupont's: his page opens, not Jeanne's.
    void aClickOpensThePatientShownThere()
    {
        m_fixture->clickGateway();
        QVERIFY(m_fixture->gateway()->isBusy());
        PatientDetailPage* page = waitPatientPage(QStringLiteral("p-jean"));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->gateway()->isBusy(), kWaitMs);
        const QStringList logged = m_fixture->log().messages();
        QVERIFY2(
            std::none_of(logged.cbegin(), logged.cend(),
                         [](const QString& line) { return line.startsWith(QLatin1String("OCR")); }),
            qPrintable(logged.join(QLatin1Char('|'))));
        QVERIFY(settle());
        QVERIFY(saveScreenshot(m_fixture->window(), QStringLiteral("gateway_patient_opened.png")));
        QVERIFY(backHome());
    }

    // Another name, of nobody in the list: the creation dialog with the names read; created,
    // the new patient's page opens.
    void anUnknownNameOpensTheCreationFilledIn()
    {
        showName(QStringLiteral("MARTIN Claire"));
        m_fixture->clickGateway();
        auto* dialog = m_fixture->waitDialog<CreatePatientDialog>(kWaitMs);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Créer \"MARTIN Claire\" ?"));
        QCOMPARE(dialog->lastNameField()->text(), QStringLiteral("MARTIN"));
        QCOMPARE(dialog->firstNameField()->text(), QStringLiteral("Claire"));
        QTest::qWait(250); // the dialog's own fade, for the picture only
        QVERIFY(saveScreenshot(m_fixture->window(), QStringLiteral("gateway_creation_dialog.png")));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->patientPage(), kWaitMs);
        const PatientEntity created = m_fixture->patientPage()->patient();
        QCOMPARE(created.fullName(), QStringLiteral("MARTIN Claire"));
        QVERIFY(m_fixture->server().patient(kGatewayUser, created.id));
        QVERIFY(backHome());
        showName(QStringLiteral("DUPONT Jean"));
    }

    // A timing, not a check: ORVANTA_BENCHMARK=1 times the click on the button to the first
    // paint of the patient's page, with the recognition engine warm, and prints the median
    // less the capture's fixed pause while the other program comes to the front.
    void clickToPatientPageTimingWhenAsked()
    {
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCHMARK")) {
            QSKIP("set ORVANTA_BENCHMARK=1 to time the click to the patient page");
        }
        constexpr int kRuns = 15;
        QElapsedTimer clock;
        FirstPaintWatch paint;
        paint.clock = &clock;
        qint64 pushedAtMs = -1;
        const QMetaObject::Connection pushed =
            connect(m_fixture->navigator(), &Navigator::stackChanged, this, [&]() {
                if (PatientDetailPage* page = m_fixture->patientPage(); page && pushedAtMs < 0) {
                    pushedAtMs = clock.elapsed();
                    paint.arm(page);
                }
            });
        QList<qint64> toPushMs;
        QList<qint64> toPaintMs;
        for (int run = -1; run < kRuns; ++run) { // run -1 warms the engine up
            QVERIFY(backHome());
            QTest::qWait(50);
            pushedAtMs = -1;
            clock.start();
            m_fixture->clickGateway();
            QVERIFY(waitPatientPage(QStringLiteral("p-jean")));
            QTRY_VERIFY_WITH_TIMEOUT(paint.paintedAtMs >= 0, kWaitMs);
            if (run >= 0) {
                toPushMs.append(pushedAtMs);
                toPaintMs.append(paint.paintedAtMs);
            }
            QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->gateway()->isBusy(), kWaitMs);
        }
        disconnect(pushed);
        QVERIFY(backHome());

        // Of which the capture, the crop, the recognition and the match alone.
        const std::shared_ptr<MatchPatientFromCaptureOcrUseCase> match =
            sl().get<MatchPatientFromCaptureOcrUseCase>();
        const QList<PatientEntity> patients =
            AppScope::instance().read(patientListNotifierProvider())->latestPatients();
        QList<qint64> matchMs;
        for (int run = 0; run < kRuns; ++run) {
            clock.start();
            const MatchPatientFromCaptureOcrResult result =
                orvanta::waitFor(match->execute(patients));
            matchMs.append(clock.elapsed());
            QVERIFY(result.patient);
        }
        for (QList<qint64>* timings : {&toPushMs, &toPaintMs, &matchMs}) {
            std::sort(timings->begin(), timings->end());
        }
        const qint64 pauseMs = ScopeletTimings().activationPauseMs;
        qInfo().noquote() << QStringLiteral(
                                 "click to patient page over %1 runs: first paint median %2 ms, "
                                 "%3 ms without the %4 ms pause (fastest %5, slowest %6); "
                                 "page pushed median %7 ms; the match alone median %8 ms")
                                 .arg(kRuns)
                                 .arg(toPaintMs.at(kRuns / 2))
                                 .arg(toPaintMs.at(kRuns / 2) - pauseMs)
                                 .arg(pauseMs)
                                 .arg(toPaintMs.first())
                                 .arg(toPaintMs.last())
                                 .arg(toPushMs.at(kRuns / 2))
                                 .arg(matchMs.at(kRuns / 2));
    }

    void cleanupTestCase()
    {
        m_fixture.reset();
        m_display.reset();
    }
};

QTEST_MAIN(TestPatientGatewayXvfb)
#include "tst_patient_gateway_xvfb.moc"
