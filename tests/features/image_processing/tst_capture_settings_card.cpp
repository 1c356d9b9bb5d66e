// The window capture's settings card and configuration dialog: the area drawn on the fitted
// picture, the marked area and its tooltip, the card's three states and a whole configuration
// against a capture channel that answers as the test says.
#include "platform/async/wait_for.h"
#include "platform/storage/preference_store.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_snack_bar.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/external_source_capture/data/datasources/i_external_source_capture_data_source.h"
#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"
#include "src/features/image_processing/external_source_capture/presentation/utils/capture_area_geometry.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/capture_drawing_area.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/external_source_capture_config_dialog.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/external_source_capture_settings_card.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/saved_preview_with_overlay.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/screenshots.h"
#include "testing/widgets/shown_whole.h"
#include "tests/features/image_processing/capture_test_support.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvanta;

// Checks the capture settings from the arithmetic up to the user's clicks: fractions of a picture
// are turned into rectangles and back, tooltips are formatted, and the card and dialog are driven
// with mouse events. A fake capture source stands behind the real repository and preference store,
// so a test sets permission, applications and pictures on the fake and then reads the result from
// the widgets, the log or the store. The services are registered once for the suite, while the
// window, the fake's answers and the stored keys are renewed around each test. Work in the widgets
// is asynchronous, so the tests wait for a state instead of assuming it.
Q_DECLARE_METATYPE(orvanta::CaptureAreaEntity)

namespace {

// The upper limit for a wait, in milliseconds. The QTRY macros poll and go on as soon as the
// condition holds, so a generous limit only costs time when a test fails.
constexpr int kWaitMs = 8000;

// A window picture: a white form with a name in large type in its top part.
QByteArray windowPicture(int widthPx, int heightPx, const QString& name)
{
    // The fake source answers with encoded bytes, as a capture does, so the picture is turned into
    // PNG and the dialog has to decode it.
    return testing::pngOf(testing::patientFormPicture(QSize(widthPx, heightPx), name));
}

} // namespace

class TestCaptureSettingsCard : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::shared_ptr<testing::RecordingLogRepository> m_log =
        std::make_shared<testing::RecordingLogRepository>();
    std::shared_ptr<testing::FakeCaptureDataSource> m_source =
        std::make_shared<testing::FakeCaptureDataSource>();
    std::shared_ptr<IExternalSourceCaptureRepository> m_repository;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window and replaced with it in init, so the pointer is valid only between init
    // and cleanup.
    QVBoxLayout* m_windowLayout = nullptr;

    // Returns the card still hidden, despite the name: the caller attaches its signal spy first,
    // then adds the card to the layout and shows it, so the first load cannot be missed. The
    // explicit hide matters because a Qt layout shows a widget added to a visible window unless it
    // was hidden on purpose. The window owns the card.
    ExternalSourceCaptureSettingsCard* showCard()
    {
        auto* card = new ExternalSourceCaptureSettingsCard(m_window.get());
        card->hide();
        return card;
    }

    // The preference store lives for the whole suite, so what one test saves would make the next
    // card start out configured. The keys are removed one by one and each removal is waited for.
    // The preview picture is a file of its own, which removing the stored path does not delete.
    void resetStore()
    {
        PreferenceStore& store = *sl().get<PreferenceStore>();
        for (const char* key : {"source_capture.targetApp", "source_capture.captureArea",
                                "source_capture.lastPngPath"}) {
            orvanta::waitFor(store.remove(QString::fromLatin1(key)));
        }
        QFile::remove(ExternalSourceCaptureConfigDialog::previewFilePath());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // French is set because it writes decimals with a comma, which lets the tooltip test show
        // that the percentages keep a point whatever the locale.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QVERIFY(m_dir.isValid());
        sl().registerSingleton<ILogRepository>(m_log);
        sl().registerSingleton<PreferenceStore>(
            PreferenceStore::open(m_dir.filePath(QStringLiteral("preferences.ini"))));
        // The order counts: the log and the store are registered before the feature is set up, and
        // the fake source goes in after the feature's own registrations but before the repository
        // is first asked for here. The dialog test expects the fake's error text, so the fake has
        // to be the source in use.
        orvanta::waitFor(initFeatureImageProcessingExternalSourceCapture());
        sl().registerSingleton<IExternalSourceCaptureDataSource>(m_source);
        m_repository = sl().get<IExternalSourceCaptureRepository>();
    }

    // Qt Test runs this before each test and each data row. The fake is shared by the suite, so
    // its permission, applications and pictures go back to nothing. Its capture counter is not
    // reset here, so a test that compares the count must set it to zero itself.
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        m_windowLayout = new QVBoxLayout(m_window.get());
        // Keeps a card at its own height at the top of the window instead of centring it in the
        // free space.
        m_windowLayout->setAlignment(Qt::AlignTop);
        // The tests read messages through ToastHost::forWidget, starting from the card or the
        // dialog, so the window needs a host before either is used.
        new ToastHost(m_window.get());
        m_window->show();
        m_source->permission = false;
        m_source->apps.clear();
        m_source->pictures.clear();
        m_log->clear();
    }

    void cleanup()
    {
        // The window goes first and takes the card and any dialog with it, so no widget is still
        // alive when the stored keys are removed.
        m_window.reset();
        resetStore();
    }

    // Each row gives a box, the picture's pixel size, a rectangle in box coordinates and the
    // expected fractions of the picture. In the first row 1600 x 1000 fits into 796 x 400 at scale
    // 0.4, giving 640 x 400 with 78 pixels free on each side. The left edge 238 is then (238 - 78)
    // / 640 = 0.25, and the width 160 / 640 = 0.25.
    void drawnRectangleBecomesArea_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRectF>("drawn");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::newRow("wide picture, side margins")
            << QSizeF(796, 400) << QSize(1600, 1000) << QRectF(QPointF(238, 100), QPointF(398, 150))
            << 0.25 << 0.25 << 0.25 << 0.125;
        QTest::newRow("edges outside the picture are clamped")
            << QSizeF(796, 400) << QSize(1600, 1000) << QRectF(QPointF(10, -20), QPointF(790, 500))
            << 0.0 << 0.0 << 1.0 << 1.0;
        // The picture fits as 400 x 400 with 200 pixels free above it, so the top edge 300 becomes
        // (300 - 200) / 400 = 0.25.
        QTest::newRow("tall picture, top and bottom margins")
            << QSizeF(400, 800) << QSize(1000, 1000) << QRectF(QPointF(100, 300), QPointF(300, 400))
            << 0.25 << 0.25 << 0.5 << 0.25;
        QTest::newRow("unknown picture size stands for the box")
            << QSizeF(800, 400) << QSize(0, 0) << QRectF(QPointF(200, 100), QPointF(600, 300))
            << 0.25 << 0.25 << 0.5 << 0.5;
        // Both vertical edges are clamped to the picture's left edge at 78, which leaves no width.
        // The height is still worked out: 40 / 400 = 0.1.
        QTest::newRow("a rectangle wholly in the left margin is empty")
            << QSizeF(796, 400) << QSize(1600, 1000) << QRectF(QPointF(2, 10), QPointF(40, 50))
            << 0.0 << 0.025 << 0.0 << 0.1;
    }
    void drawnRectangleBecomesArea()
    {
        QFETCH(QSizeF, box);
        QFETCH(QSize, picture);
        QFETCH(QRectF, drawn);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, w);
        QFETCH(double, h);
        const CaptureAreaEntity area =
            captureAreaFromDrawnRect(box, picture.width(), picture.height(), drawn);
        // An absolute tolerance is used because some expected values are 0.0, where a relative
        // comparison of doubles would accept nothing but an exact zero.
        QVERIFY2(qAbs(area.x - x) < 1e-9, qPrintable(area.toString()));
        QVERIFY2(qAbs(area.y - y) < 1e-9, qPrintable(area.toString()));
        QVERIFY2(qAbs(area.w - w) < 1e-9, qPrintable(area.toString()));
        QVERIFY2(qAbs(area.h - h) < 1e-9, qPrintable(area.toString()));
        // Drawn back over the same picture, the area covers the clamped rectangle.
        const QRectF back = overlayRectForArea(box, picture.width(), picture.height(), area);
        // A picture of 0 x 0 has no proportions to fit, so the whole box stands for it, as it does
        // in the conversion being checked.
        const QRectF fitted = picture.isEmpty()
                                  ? QRectF(QPointF(0, 0), box)
                                  : fittedPictureRect(box, picture.width(), picture.height());
        const QRectF clamped = drawn.intersected(fitted);
        // A rectangle that lies wholly in a margin has no overlap with the picture, so there are
        // no edges to compare for that row.
        if (!clamped.isEmpty()) {
            QVERIFY(qAbs(back.left() - clamped.left()) < 1e-6);
            QVERIFY(qAbs(back.bottom() - clamped.bottom()) < 1e-6);
        }
    }

    // The area is the same in each row: x 0.25, y 0.5, width 0.5, height 0.25. A 416 x 260 box has
    // the picture's proportions, so the overlay is 0.25 * 416 = 104, 0.5 * 260 = 130, 208 wide and
    // 65 high. A box 500 wide leaves 84 pixels over, and half of them, 42, moves the overlay to
    // the right.
    void overlayOnPreview_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("fitted picture")
            << QSizeF(416, 260) << QSize(1600, 1000) << QRectF(104, 130, 208, 65);
        QTest::newRow("margins beside")
            << QSizeF(500, 260) << QSize(1600, 1000) << QRectF(42 + 104, 130, 208, 65);
        QTest::newRow("undecodable preview uses the box")
            << QSizeF(400, 200) << QSize(0, 0) << QRectF(100, 100, 200, 50);
    }
    void overlayOnPreview()
    {
        QFETCH(QSizeF, box);
        QFETCH(QSize, picture);
        QFETCH(QRectF, expected);
        const QRectF drawn = overlayRectForArea(box, picture.width(), picture.height(),
                                                CaptureAreaEntity{0.25, 0.5, 0.5, 0.25});
        QCOMPARE(drawn, expected);
    }

    void tooltipOfArea_data()
    {
        // The area is passed through the data table as a whole, for which the entity is declared
        // as a metatype above.
        QTest::addColumn<CaptureAreaEntity>("area");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("one decimal, point separator")
            << CaptureAreaEntity{0.125, 0.5, 0.25, 0.05}
            << QStringLiteral("Zone : 12.5%, 50.0%\n Taille : 25.0% × 5.0%");
        QTest::newRow("whole window")
            << CaptureAreaEntity{0.0, 0.0, 1.0, 1.0}
            << QStringLiteral("Zone : 0.0%, 0.0%\n Taille : 100.0% × 100.0%");
        // Rounding can reach the full size: 0.9999 is 99.99 percent and shows as 100.0%, while
        // 0.0666 is 6.66 percent and shows as 6.7%.
        QTest::newRow("rounded to one decimal")
            << CaptureAreaEntity{0.12345, 0.0666, 0.33333, 0.9999}
            << QStringLiteral("Zone : 12.3%, 6.7%\n Taille : 33.3% × 100.0%");
    }
    void tooltipOfArea()
    {
        QFETCH(CaptureAreaEntity, area);
        QFETCH(QString, tooltip);
        // Makes sure the default locale really uses a comma, as otherwise a tooltip with a point
        // would prove nothing. With no area at all the tooltip is empty.
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
        QCOMPARE(captureAreaTooltip(area), tooltip);
        QCOMPARE(captureAreaTooltip(std::nullopt), QString());
    }

    void cardWithoutPermissionShowsTheWarning()
    {
        ExternalSourceCaptureSettingsCard* card = showCard();
        // Before the first answer, and after a refusal, the warning panel without "Configurer".
        QVERIFY(card->body()->objectName() == QStringLiteral("CapturePermissionPanel"));
        QVERIFY(!card->configureButton()->isVisible());
        QSignalSpy loaded(card, &ExternalSourceCaptureSettingsCard::loaded);
        m_windowLayout->addWidget(card);
        card->show();
        // The panel looks the same before and after a refusal, so only the loaded signal tells
        // that the source has answered and that the next checks are about its answer.
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, kWaitMs);
        QCOMPARE(card->body()->objectName(), QStringLiteral("CapturePermissionPanel"));
        QVERIFY(!card->configureButton()->isVisible());
        QVERIFY(testing::saveScreenshot(m_window.get(), QStringLiteral("card_no_permission.png")));

        // "Vérifier" after the user granted it: the configured body, and a note.
        m_source->permission = true;
        auto* verify = card->findChild<QPushButton*>(QStringLiteral("CaptureVerifyButton"));
        QVERIFY(verify);
        QTest::mouseClick(verify, Qt::LeftButton);
        // The permission flag and the new body are waited for separately, so the test does not
        // depend on both changing in the same turn of the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(card->isPermissionGranted(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(card->body()->objectName(),
                                  QStringLiteral("CaptureConfiguredBody"), kWaitMs);
        ToastSnackBar* note = ToastHost::forWidget(card)->snackBar();
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("Autorisation d'enregistrement de l'écran accordée"));
    }

    // Permission alone makes the configure button visible. With no stored target or picture the
    // body has no preview, only a label that tells the user where to click.
    void grantedWithNothingStoredAsksToConfigure()
    {
        m_source->permission = true;
        ExternalSourceCaptureSettingsCard* card = showCard();
        QSignalSpy loaded(card, &ExternalSourceCaptureSettingsCard::loaded);
        m_windowLayout->addWidget(card);
        card->show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, kWaitMs);
        QVERIFY(card->configureButton()->isVisible());
        QVERIFY(!card->body()->findChild<SavedPreviewWithOverlay*>());
        const QList<QLabel*> labels = card->body()->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](QLabel* label) {
            return label->text().startsWith(QStringLiteral("Cliquez sur \"Configurer\""));
        }));
        QVERIFY(testing::saveScreenshot(m_window.get(), QStringLiteral("card_nothing_stored.png")));
    }

    // At the window's first size and at the smallest it may take, the dialog fits the window:
    // the drawing area gives up height so that the application choice, its refresh and
    // "Sauvegarder" stay on screen, and the picture is drawn whole inside the area.
    void theDialogFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("640 x 360") << QSize(640, 360);
    }

    void theDialogFitsTheWindow()
    {
        QFETCH(QSize, windowSize);
        m_source->permission = true;
        m_source->apps = {
            QVariantMap{{QStringLiteral("displayName"), QStringLiteral("Dossier Patient")},
                        {QStringLiteral("id"), QStringLiteral("dossier.42")}}};
        m_source->pictures.insert(QStringLiteral("dossier.42"),
                                  windowPicture(1600, 1000, QStringLiteral("DUPONT Jean")));
        // Set to zero here because the count is compared at the end and may still hold captures
        // from earlier tests or the previous data row.
        m_source->captures = 0;
        // The window takes the row's size before the dialog is made, so the dialog is laid out for
        // that size from the start.
        m_window->resize(windowSize);
        auto* dialog = new ExternalSourceCaptureConfigDialog(m_window.get());
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->applicationPicker()->count(), 1, kWaitMs);
        // The size goes into the screenshot names so that the second row does not overwrite the
        // pictures of the first.
        const QString size =
            QStringLiteral("%1x%2").arg(windowSize.width()).arg(windowSize.height());
        QVERIFY(testing::saveScreenshot(m_window.get(),
                                        QStringLiteral("dialog_no_capture_%1.png").arg(size)));
        // Checked both before and after a capture, since the picture's arrival must not push a
        // control out of the window. On failure the helper's text says which ones are cut off.
        const QList<const QWidget*> controls{dialog->applicationPicker(), dialog->refreshButton(),
                                             dialog->drawingArea(), dialog->saveButton()};
        QVERIFY2(testing::notShownWhole(controls).isEmpty(),
                 qPrintable(testing::notShownWhole(controls)));

        dialog->applicationPicker()->setCurrentIndex(0);
        // QComboBox emits activated only when the user chooses an entry, not when the index is set
        // by code, so the signal is sent by hand to stand for the choice.
        Q_EMIT dialog->applicationPicker()->activated(0);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->capture().has_value() && !dialog->isCapturing(), kWaitMs);
        QVERIFY(testing::saveScreenshot(m_window.get(),
                                        QStringLiteral("dialog_capture_%1.png").arg(size)));
        QVERIFY2(testing::notShownWhole(controls).isEmpty(),
                 qPrintable(testing::notShownWhole(controls)));
        // The dialog keeps its full size where the window has room for it.
        if (windowSize == QSize(1280, 720)) {
            QCOMPARE(dialog->card()->size(), QSize(ExternalSourceCaptureConfigDialog::kWidthPx,
                                                   ExternalSourceCaptureConfigDialog::kHeightPx));
        }
        // Giving up height has a limit: even in the 640 x 360 window the area must keep more than
        // 100 pixels to draw on.
        QVERIFY(dialog->drawingArea()->height() > 100);
        QVERIFY(dialog->refreshButton()->isEnabled());
        QTest::mouseClick(dialog->refreshButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isCapturing(), kWaitMs);
        // One capture came from choosing the application and one from the refresh button, so a
        // click that started nothing, or a choice that captured twice, would show here.
        QCOMPARE(m_source->captures, 2);
        delete dialog;
    }

    // The whole configuration: pick the application, draw the rectangle, save; a failed
    // capture of another application keeps the picture, and saving stores that application.
    void configureThroughTheDialog()
    {
        m_source->permission = true;
        // Only the first application gets a picture below. The fake throws for an id it has no
        // picture for, so choosing "Agenda" later is the failing capture.
        m_source->apps = {
            QVariantMap{{QStringLiteral("displayName"), QStringLiteral("Dossier Patient")},
                        {QStringLiteral("id"), QStringLiteral("dossier.42")}},
            QVariantMap{{QStringLiteral("displayName"), QStringLiteral("Agenda")},
                        {QStringLiteral("id"), QStringLiteral("agenda.7")}}};
        m_source->pictures.insert(QStringLiteral("dossier.42"),
                                  windowPicture(1600, 1000, QStringLiteral("DUPONT Jean")));
        ExternalSourceCaptureSettingsCard* card = showCard();
        QSignalSpy loaded(card, &ExternalSourceCaptureSettingsCard::loaded);
        m_windowLayout->addWidget(card);
        card->show();
        QTRY_VERIFY_WITH_TIMEOUT(card->configureButton()->isVisible(), kWaitMs);

        QTest::mouseClick(card->configureButton(), Qt::LeftButton);
        ExternalSourceCaptureConfigDialog* dialog = nullptr;
        // The search is part of the condition, so it runs again at each poll until the dialog
        // exists, and the pointer found last is kept.
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = m_window->findChild<ExternalSourceCaptureConfigDialog*>()) != nullptr,
            kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->applicationPicker()->count(), 2, kWaitMs);
        // Nothing is chosen in advance, so there is nothing to refresh or to save yet.
        QCOMPARE(dialog->applicationPicker()->currentIndex(), -1);
        QVERIFY(!dialog->saveButton()->isEnabled());
        QVERIFY(!dialog->refreshButton()->isEnabled());
        QCOMPARE(dialog->applicationPicker()->itemText(0), QStringLiteral("Dossier Patient"));

        dialog->applicationPicker()->setCurrentIndex(0);
        Q_EMIT dialog->applicationPicker()->activated(0);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->capture().has_value() && !dialog->isCapturing(), kWaitMs);
        // A picture alone is not enough to save: the button waits for a rectangle as well.
        QVERIFY(!dialog->saveButton()->isEnabled());

        // Drag from the name's top-left corner to its bottom-right one.
        CaptureDrawingArea* area = dialog->drawingArea();
        // The mouse works in the widget's coordinates while the name's place is known in fractions
        // of the picture, so the margins around the fitted picture must be added. In an area of
        // 796 x 400 the picture starts at x 78 and is 640 wide, so the drag would go from x 110 to
        // x 462.
        const QRectF picture = fittedPictureRect(QSizeF(area->size()), 1600, 1000);
        const QPoint from =
            (picture.topLeft() + QPointF(0.05 * picture.width(), (1.0 / 6) * picture.height()))
                .toPoint();
        const QPoint to =
            (picture.topLeft() + QPointF(0.6 * picture.width(), (1.0 / 3) * picture.height()))
                .toPoint();
        QTest::mousePress(area, Qt::LeftButton, {}, from);
        // The move event is built by hand so that it carries the left button as held down, which
        // is what makes it a drag. The button field itself is NoButton because no button changes
        // during a move.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), area->mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &move);
        QTest::mouseRelease(area, Qt::LeftButton, {}, to);
        QVERIFY(area->rectangle());
        // The rectangle is kept in the widget's coordinates, not as fractions, so it can be
        // compared with the pressed point directly.
        QCOMPARE(area->rectangle()->topLeft(), QPointF(from));
        QVERIFY(dialog->saveButton()->isEnabled());
        QVERIFY(testing::saveScreenshot(m_window.get(), QStringLiteral("dialog_drawn_area.png")));

        // Another application whose window cannot be taken: a note, the picture stays.
        dialog->applicationPicker()->setCurrentIndex(1);
        Q_EMIT dialog->applicationPicker()->activated(1);
        QTRY_VERIFY_WITH_TIMEOUT(ToastHost::forWidget(dialog)->snackBar() != nullptr, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isCapturing(), kWaitMs);
        // The failure reaches the user as a message made of the error's code and text, and the log
        // as a line that also names the missing details. Both carry the id of the application that
        // failed.
        QCOMPARE(ToastHost::forWidget(dialog)->snackBar()->text(),
                 QStringLiteral("Erreur capture: NO_WINDOW Aucune fenêtre pour agenda.7"));
        QVERIFY(m_log->messages().contains(QStringLiteral(
            "ConfigDialog capture PlatformException: code=NO_WINDOW msg=Aucune fenêtre pour "
            "agenda.7 details=null")));
        // The earlier picture's rectangle survives the failure and saving stays possible, while
        // the picker keeps the new choice.
        QVERIFY(area->rectangle());
        QVERIFY(dialog->saveButton()->isEnabled());
        QCOMPARE(dialog->applicationPicker()->currentIndex(), 1);

        // Saved as it stands: the application chosen last, with the picture and the
        // rectangle of the capture that worked.
        const int loadsBefore = loaded.count();
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // findChild also finds hidden children, so this waits until the dialog has really been
        // deleted and not just closed.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<ExternalSourceCaptureConfigDialog*>(),
                                 kWaitMs);
        const std::optional<TargetAppEntity> target =
            orvanta::waitFor(m_repository->loadTargetApp());
        QVERIFY(target);
        QCOMPARE(target->id, QStringLiteral("agenda.7"));
        QCOMPARE(target->displayName, QStringLiteral("Agenda"));
        const std::optional<CaptureAreaEntity> stored =
            orvanta::waitFor(m_repository->loadCaptureArea());
        QVERIFY(stored);
        // The drag was rounded to whole pixels, so the fractions come back slightly off and need a
        // tolerance. With a fitted picture of 640 x 400, the top edge at 66.67 becomes 67 and is
        // stored as 0.1675 instead of 0.1667. The expected width is 0.6 - 0.05 and the height 1/3
        // - 1/6.
        QVERIFY2(qAbs(stored->x - 0.05) < 0.01 && qAbs(stored->y - 1.0 / 6) < 0.01 &&
                     qAbs(stored->w - 0.55) < 0.01 && qAbs(stored->h - 1.0 / 6) < 0.01,
                 qPrintable(stored->toString()));
        const std::optional<QString> path =
            orvanta::waitFor(m_repository->loadLastPreviewPngPath());
        QCOMPARE(path, ExternalSourceCaptureConfigDialog::previewFilePath());
        // Checks the file itself as well, since a stored path alone would leave the card with
        // nothing to draw.
        QVERIFY(QFile::exists(*path));

        // The card shows the stored target and the marked preview with its tooltip.
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > loadsBefore, kWaitMs);
        auto* name = card->body()->findChild<QLabel*>(QStringLiteral("CaptureTargetName"));
        QVERIFY(name);
        QCOMPARE(name->toolTip(), QStringLiteral("agenda.7"));
        auto* preview = card->body()->findChild<SavedPreviewWithOverlay*>(
            QStringLiteral("SavedPreviewWithOverlay"));
        QVERIFY(preview);
        QCOMPARE(preview->height(), ExternalSourceCaptureSettingsCard::kPreviewHeightPx + 2);
        // The expected text is made from the area read back from the store, so it includes the
        // pixel rounding and matches what the card loaded.
        QCOMPARE(preview->toolTip(), captureAreaTooltip(*stored));
        QVERIFY(card->body()->findChild<SavedPreviewWithOverlay*>(
            QStringLiteral("CaptureAreaPreview")));
        m_window->resize(900, 820);
        QVERIFY(testing::saveScreenshot(m_window.get(), QStringLiteral("card_configured.png")));
    }
};

// Starts a QApplication and runs the slots, calling init and cleanup around each one. The moc
// include must follow the class, as it holds the meta-object code for a Q_OBJECT class defined in
// this source file.
QTEST_MAIN(TestCaptureSettingsCard)
#include "tst_capture_settings_card.moc"
