/*
 * Pushes the deletion of the open patient's single picture through a real channel and checks which
 * page the navigator shows afterwards. The test stacks a patient page and then a slideshow, in one
 * row closes the slideshow again, and notes the page and the depth. After the event the list must
 * be empty in both rows, but the navigator may go back one page just in the row where the
 * slideshow is still shown.
 */
#include "tests/features/media/slideshow_test_support.h"

#include "src/features/api_server/application/api_server_web_socket_event_handler.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/presentation/widgets/api_server_web_socket_event_manager.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/patient/application/patient_current_controller.h"

#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

// A picture deleted on another workstation, pushed over the channel to the open patient's
// pages: only a slideshow on screen closes when its last picture goes.
class TestApiServerWebSocketSlideshow : public QObject {
    Q_OBJECT

private:
    // A member and not a local, so that the hooks can be cleared before the window and the
    // navigator they return are destroyed, even when a check ends the test early.
    std::unique_ptr<SlideshowFixture> m_fixture;

private Q_SLOTS:
    void cleanup()
    {
        // The hooks are static and would otherwise keep pointers into this fixture.
        ApiServerWebSocketEventHandler::setContextProvider({});
        ApiServerWebSocketEventHandler::setNavigatorProvider({});
        m_fixture.reset();
    }

    void theOnlyPictureDeletedElsewhere_data()
    {
        QTest::addColumn<bool>("slideshowShown");
        QTest::newRow("slideshow shown: back one page") << true;
        QTest::newRow("slideshow closed earlier: the page stays") << false;
    }

    void theOnlyPictureDeletedElsewhere()
    {
        QFETCH(bool, slideshowShown);
        // One picture, p0.jpg, so its deletion leaves the slideshow with nothing to show.
        m_fixture = std::make_unique<SlideshowFixture>(1);
        QVERIFY(m_fixture->isListening());
        Navigator* navigator = m_fixture->navigator();
        ApiServerWebSocketEventHandler::setContextProvider(
            [window = m_fixture->window()]() { return window; });
        ApiServerWebSocketEventHandler::setNavigatorProvider([navigator]() { return navigator; });
        PatientCurrentController().setCurrentPatient(m_fixture->patient(), m_fixture->scope());
        // The patient's page, above the home page.
        auto* patientPage = new QWidget(navigator);
        patientPage->setObjectName(QStringLiteral("PatientPage"));
        // The pointers come in as parameters because a coroutine copies these into its own frame.
        // Captures would stay in the temporary lambda, which is gone after this statement while
        // the coroutine may still be suspended.
        fireAndForget([](Navigator* shownOn, QWidget* page) -> QCoro::Task<> {
            co_await shownOn->push(page);
        }(navigator, patientPage));
        // The push runs on its own, so the page has to be in place before the slideshow goes on
        // top of it.
        QTRY_COMPARE(navigator->currentPage(), patientPage);

        QVERIFY(m_fixture->open(0));
        if (!slideshowShown) {
            navigator->pop();
            QTRY_COMPARE(navigator->currentPage(), patientPage);
            // The controller can still be read from the scope after the slideshow closes. Whether
            // it has clients tells if a slideshow is shown, so the event has to wait until it has
            // let go of the page.
            QTRY_VERIFY(
                !m_fixture->scope().read(slideshowPageControllerProvider())->state()->hasClients());
        }
        QWidget* shown = navigator->currentPage();
        // Taken after the possible pop, so the depth compared at the end reflects the event alone.
        const int depth = navigator->depth();

        new ApiServerWebSocketEventManager(m_fixture->window(), &m_fixture->scope());
        const auto service = sl().get<ApiServerWebSocketService>();
        orvanta::waitFor(service->connect());
        QVERIFY(service->hasOpenChannel());
        // The server has to know the socket before it can push to this user.
        QTRY_COMPARE(m_fixture->server().webSocketCount(SlideshowFixture::kUser), 1);
        const PatientEntity& patient = m_fixture->patient();
        m_fixture->server().pushEvent(
            SlideshowFixture::kUser,
            {{"type", "media_deleted"},
             {"deviceId", "workstation-2"},
             {"patient", QVariantMap{{"id", patient.id},
                                     {"firstName", patient.firstName},
                                     {"lastName", patient.lastName},
                                     {"lastModifiedDate", "2026-03-02T10:00:00Z"}}},
             {"mediaId", "p0.jpg"}});
        // The snack bar comes after any move of the pages.
        QTRY_VERIFY(!m_fixture->toasts()->toasts().isEmpty());
        QCOMPARE(m_fixture->toasts()->toasts().constLast()->description(),
                 QStringLiteral("Photo supprimée du patient"));
        const auto pictures =
            m_fixture->scope().read(mediaListNotifierProvider(), m_fixture->patient().id);
        // The list must still hold data, merely with no entries: losing the last picture is not an
        // error or a reload.
        QVERIFY(pictures->state().hasData() && pictures->state().value().isEmpty());
        if (slideshowShown) {
            // Exactly one page less, so the patient's page is back on top and was not closed along
            // with the slideshow.
            QCOMPARE(navigator->depth(), depth - 1);
            QCOMPARE(navigator->currentPage(), patientPage);
        } else {
            // A slideshow closed earlier must not cost the patient's page its place.
            QCOMPARE(navigator->depth(), depth);
            QCOMPARE(navigator->currentPage(), shown);
        }
        // Undoes setCurrentPatient() while the scope still exists.
        PatientCurrentController().resetCurrentPatient(m_fixture->scope());
    }
};

QTEST_MAIN(TestApiServerWebSocketSlideshow)
#include "tst_api_server_web_socket_slideshow.moc"
