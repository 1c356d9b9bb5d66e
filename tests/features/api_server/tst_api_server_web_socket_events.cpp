/*
 * Feeds pushed practice-server events to the event handler and checks what each one leaves in the
 * patient list, the open patient's picture list, the slideshow, the toasts and the log. Many tests
 * build an event with pushed() and give it straight to handleEvent(), waiting for the handling to
 * end before they look at the result. The later ones open a channel to the fake server and send
 * JSON through it, so the service and the event manager take part too. init() prepares one
 * signed-in user, two patients and five pictures, and installs static hooks that write into this
 * object. cleanup() must take those hooks out again before the next test.
 */
#include "tests/features/patient/patient_test_support.h"

#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_widget.h"
#include "src/core/services/device_id_service.h"
#include "src/features/api_server/application/api_server_web_socket_event_handler.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/presentation/widgets/api_server_web_socket_event_manager.h"
#include "src/features/api_server/presentation/widgets/patient_deleted_dialog.h"
#include "src/features/auth/application/sign_out_cleanup.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/slideshow/providers/slideshow_provider.h"
#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/screenshots.h"
#include "testing/widgets/back_inputs.h"
#include "testing/widgets/event_watch.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const QString kUser = QStringLiteral("dr.martin@example.com");
// The patient init() makes current, and the owner of the five pictures m8.jpg to m12.jpg.
const QString kOpenId = QStringLiteral("p-open");
// Listed beside the open patient but without pictures, for events about somebody whose page is not
// open.
const QString kOtherId = QStringLiteral("p-other");

// The default first name is in lower case so that a toast title can show the capitalising: "zoé"
// sent with "Roux" is announced as "Roux Zoé".
PatientModel patientModel(const QString& id, const QString& lastName,
                          const QString& firstName = QStringLiteral("zoé"))
{
    return PatientModel{id, firstName, lastName, QStringLiteral("2024-03-05T10:00:00Z")};
}

// The hour decides where the picture lands in a list ordered by time. It is padded to two digits,
// so 9 gives "2024-03-05T09:00:00Z"; it has to stay within 0 to 23 to form a valid time.
MediaModel mediaModel(const QString& id, int hour, qint64 size = 100)
{
    return MediaModel{id, QStringLiteral("image/jpeg"), size,
                      QStringLiteral("2024-03-05T%1:00:00Z").arg(hour, 2, 10, QLatin1Char('0'))};
}

// The default device id differs from this machine's, so the event counts as somebody else's
// change. A payload left at std::nullopt is how the tests send an incomplete event.
WebSocketEventEntity pushed(WebSocketEventType type, std::optional<PatientModel> patient,
                            std::optional<MediaModel> media = std::nullopt,
                            std::optional<QString> mediaId = std::nullopt,
                            std::optional<QString> deviceId = QStringLiteral("other-device"))
{
    // The values go in by position, so a field added to or moved in the entity has to be followed
    // here.
    return WebSocketEventEntity{type,
                                kUser,
                                std::nullopt,
                                std::move(patient),
                                std::move(media),
                                std::move(mediaId),
                                std::move(deviceId)};
}

// Stands in for the slideshow's page view.
struct FakePageView {
    // -1 is no page index, which keeps "not moved" apart from a move to page 0.
    int animatedTo = -1;
    int animationMs = 0;
};
} // namespace

class TestApiServerWebSocketEvents : public QObject {
    Q_OBJECT

private:
    // Owns the scope and the fake server. Event managers created on m_window are given a pointer
    // to that scope, so the window has to go first.
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    QWidget* m_window = nullptr;
    ToastHost* m_toasts = nullptr;
    // Filled by the page opener hook in place of opening a page, so a click on a toast's button
    // can be checked by patient id.
    QList<PatientEntity> m_opened;
    // Addresses in the order the handler evicted them; the retouching test relies on that order.
    QStringList m_evicted;
    PatientEntity m_open;

    AppScope& scope() { return m_fixture->scope(); }
    // Looked up on each call, so no handler is carried over from one test's fixture to the next.
    std::shared_ptr<ApiServerWebSocketEventHandler> handler()
    {
        return sl().get<ApiServerWebSocketEventHandler>();
    }
    // Returns once the handling has ended, so the checks after it need no waiting of their own.
    // Don't use it for the deletion of the open patient: that handling pauses until the dialog is
    // closed, and nothing could close it from behind this call.
    void handle(const WebSocketEventEntity& incoming)
    {
        orvanta::waitFor(handler()->handleEvent(incoming, scope()));
    }
    // Waits until the list has stopped loading and gives null when that takes too long, hence the
    // QVERIFY(list) in the callers. A list that failed to load is returned as well, since the wait
    // looks at isLoading() alone.
    std::shared_ptr<PatientListNotifier> patients()
    {
        auto list = scope().read(patientListNotifierProvider());
        const bool loaded = QTest::qWaitFor([&]() { return !list->state().isLoading(); });
        return loaded ? list : nullptr;
    }
    // Works as patients() does, for the picture list kept under kOpenId.
    std::shared_ptr<MediaListNotifier> openPictures()
    {
        auto list = scope().read(mediaListNotifierProvider(), kOpenId);
        const bool loaded = QTest::qWaitFor([&]() { return !list->state().isLoading(); });
        return loaded ? list : nullptr;
    }
    // Reads the list afresh on each call, in display order. It takes value() directly, so the list
    // must have loaded with data.
    QStringList openPictureIds()
    {
        QStringList ids;
        for (const MediaEntity& media : openPictures()->state().value()) {
            ids.append(media.id);
        }
        return ids;
    }
    // With no toasts the index is -1, for which value() gives a null pointer instead of asserting
    // as at() would.
    ToastWidget* lastToast() { return m_toasts->toasts().value(m_toasts->toasts().size() - 1); }

    // The root view's event manager over the channel, open to the fake server.
    std::shared_ptr<ApiServerWebSocketService> openChannel(const QString& user = kUser)
    {
        // The sign-out test calls this twice on the same window. One manager has to serve both
        // channels, because a second one would handle the next event again and spoil the toast
        // count.
        if (!m_window->findChild<ApiServerWebSocketEventManager*>()) {
            new ApiServerWebSocketEventManager(m_window, &scope());
        }
        const auto service = sl().get<ApiServerWebSocketService>();
        orvanta::waitFor(service->connect());
        // Both ends are checked: the service may see its channel open before the server has
        // counted the socket, and an event pushed in between would find no one to go to. The count
        // is per user, so a channel opened for someone else doesn't pass.
        const bool open = service->hasOpenChannel() && QTest::qWaitFor([&]() {
                              return m_fixture->server().webSocketCount(user) == 1;
                          });
        return open ? service : nullptr;
    }
    // The event as JSON, the form in which it crosses the channel. Its hour, 14, puts the picture
    // behind m12.jpg, the latest one added by init().
    static QVariantMap uploadedElsewhere(const QString& patientId, const QString& lastName,
                                         const QString& mediaId)
    {
        return {{"type", "media_uploaded"},
                {"deviceId", "workstation-2"},
                {"patient", patientModel(patientId, lastName).toJson()},
                {"media", mediaModel(mediaId, 14).toJson()}};
    }

    // Puts a slideshow in the scope without building its page: a controller whose moves are
    // recorded, and the index of the picture on show. The list should be loaded first, as the
    // index refers to it.
    std::shared_ptr<FakePageView> attachSlideshow(int index)
    {
        auto view = std::make_shared<FakePageView>();
        auto controller = std::make_shared<SlideshowPageController>();
        // The first callback is a fixed value; the second records the move. It holds the view by
        // shared pointer, so a late move still writes to a live object even if the test has let go
        // of its own.
        controller->attach({[]() { return 0.0; },
                            [view](int page, int durationMs) {
                                view->animatedTo = page;
                                view->animationMs = durationMs;
                            }});
        scope().read(slideshowPageControllerProvider())->setState(controller);
        scope().read(slideshowCurrentIndexStateProvider())->setState(index);
        return view;
    }

private Q_SLOTS:
    // Set once for the whole run. The tests read, click and count toasts right after the handling,
    // when an animated one could still be on its way in.
    void initTestCase() { ToastWidget::setAnimationsEnabled(false); }

    // The order matters: the server's data is in place before a list is first read, and the window
    // is exposed before the handler is pointed at it.
    void init()
    {
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        m_fixture->signInAs(kUser);
        FakePracticeServer& server = m_fixture->server();
        const PracticePatient open =
            server.addPatient(kUser, QStringLiteral("Zoé"), QStringLiteral("Martin"),
                              QDateTime::currentDateTimeUtc(), kOpenId);
        server.addPatient(kUser, QStringLiteral("Marc"), QStringLiteral("Dumas"),
                          QDateTime::currentDateTimeUtc(), kOtherId);
        const QByteArray jpeg = makeSampleJpeg(QSize(32, 32), Qt::red);
        // Gives m8.jpg at 08:00 up to m12.jpg at 12:00, at indexes 0 to 4. The names are not
        // padded, so sorting by name would put m10.jpg before m8.jpg; the expected orders below
        // hold for sorting by time.
        for (int hour = 8; hour <= 12; ++hour) {
            server.addMedia(kUser, kOpenId, QStringLiteral("m%1.jpg").arg(hour), jpeg,
                            QStringLiteral("image/jpeg"),
                            QDateTime(QDate(2024, 3, 5), QTime(hour, 0), Qt::UTC));
        }
        // Built from the record the server returned, so the current patient and the entry loaded
        // into the list carry the same values.
        m_open = PatientEntity{open.id, open.firstName, open.lastName, open.lastModifiedDate};
        PatientCurrentController().setCurrentPatient(m_open, scope());

        m_window = new QWidget();
        m_window->resize(900, 600);
        m_toasts = new ToastHost(m_window);
        m_window->show();
        // The tests ask widgets whether they are visible and click on them, which needs the window
        // really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The hook is static and captures this object, so it outlives the test unless cleanup()
        // replaces it.
        ApiServerWebSocketEventHandler::setContextProvider([this]() { return m_window; });
        m_opened.clear();
        ApiServerWebSocketEventHandler::setPatientPageOpener(
            [this](const PatientEntity& patient) { m_opened.append(patient); });
        m_evicted.clear();
        ApiServerWebSocketEventHandler::setImageCacheEvictor(
            [this](const QString& address) { m_evicted.append(address); });
    }

    void cleanup()
    {
        // Cleared before the window is deleted: the context hook would otherwise go on handing out
        // a dangling pointer.
        ApiServerWebSocketEventHandler::setContextProvider({});
        ApiServerWebSocketEventHandler::setPatientPageOpener({});
        ApiServerWebSocketEventHandler::setImageCacheEvictor({});
        // Takes the toast host, the dialogs and the event managers with it while the scope they
        // were given still exists; only then may the fixture go.
        delete m_window;
        m_fixture.reset();
    }

    // The server also sends a device the changes it made itself. An event with this machine's
    // device id must leave the list at 2 patients, show no toast and log nothing.
    void ownEchoesChangeNothing()
    {
        const auto list = patients();
        QVERIFY(list);
        const QString ownDevice = sl().get<DeviceIdService>()->getDeviceId();
        handle(pushed(WebSocketEventType::PatientCreated, patientModel("p-new", "Petit"),
                      std::nullopt, std::nullopt, ownDevice));
        QCOMPARE(list->state().value().size(), 2);
        QVERIFY(m_toasts->toasts().isEmpty());
        QCOMPARE(m_fixture->log().count(), 0);

        // An event without a device id can't be recognised as an echo, so it is applied and the
        // list grows from 2 to 3.
        handle(pushed(WebSocketEventType::PatientCreated, patientModel("p-new", "Petit"),
                      std::nullopt, std::nullopt, std::nullopt));
        QCOMPARE(list->state().value().size(), 3);
    }

    void aPatientCreatedElsewhereIsListedAndAnnounced()
    {
        const auto list = patients();
        QVERIFY(list);
        // The odd casing is deliberate: "PETIT" and "anne" have to come out as "Petit Anne" in the
        // title.
        handle(pushed(WebSocketEventType::PatientCreated, patientModel("p-new", "PETIT", "anne")));
        QCOMPARE(list->state().value().size(), 3);
        ToastWidget* toast = lastToast();
        QVERIFY(toast);
        QCOMPARE(toast->title(), QStringLiteral("Petit Anne"));
        QCOMPARE(toast->description(), QStringLiteral("Patient créé"));
        QVERIFY(toast->actionButton() && toast->actionButton()->isVisible());
        QCOMPARE(toast->actionButton()->text(), QStringLiteral("Voir le patient"));
        // The button goes through the page opener hook, so the click leaves the patient in
        // m_opened.
        QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.constFirst().id, QStringLiteral("p-new"));
    }

    // A patient event that meets a loading list is dropped with one log line and no toast.
    // Pictures are treated differently: an upload that meets a loading picture list is held until
    // the answer is in.
    void patientEventsWhileTheListLoadsAreDropped()
    {
        PracticeRouteScript slow;
        // Long enough for the event to be handled before the server answers.
        slow.delayMs = 400;
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetPatients(), slow);
        // Read directly, since patients() would wait until the loading is over and miss the case.
        const auto list = scope().read(patientListNotifierProvider());
        handle(pushed(WebSocketEventType::PatientCreated, patientModel("p-new", "Petit")));
        QCOMPARE(m_fixture->log().messages(),
                 QStringList({"ApiServerWebSocketEventHandler: Ignoring patient_created - "
                              "patientList is loading"}));
        QVERIFY(m_toasts->toasts().isEmpty());
    }

    // The event must not turn a failed list into one that holds just the new patient, as the error
    // would then be hidden behind an incomplete list. The toast doesn't depend on the list and
    // appears all the same.
    void aFailedListStaysFailedButTheSnackBarShows()
    {
        PracticeRouteScript refusal;
        refusal.statusCode = 500;
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetPatients(), refusal);
        const auto list = patients();
        QVERIFY(list && list->state().hasError());
        handle(pushed(WebSocketEventType::PatientCreated, patientModel("p-new", "Petit")));
        QVERIFY(list->state().hasError());
        QCOMPARE(lastToast()->description(), QStringLiteral("Patient créé"));
    }

    // A rename has to reach both the current patient and the list entry. The toast offers no
    // button here, because the patient's page is already open.
    void theOpenPatientRenamedElsewhere()
    {
        const auto list = patients();
        QVERIFY(list);
        handle(pushed(WebSocketEventType::PatientUpdated, patientModel(kOpenId, "Moreau", "Zoé")));
        const auto current = PatientCurrentController().getCurrentPatient(scope());
        QCOMPARE(current->lastName, QStringLiteral("Moreau"));
        // Compares whole entities, so the list entry has to agree with the current patient in each
        // compared field and not just in its id.
        QVERIFY(list->state().value().contains(*current));
        QCOMPARE(lastToast()->description(), QStringLiteral("Patient modifié"));
        QVERIFY(!lastToast()->actionButton() || !lastToast()->actionButton()->isVisible());

        // A change to another patient leaves the current one as it was, and its toast does offer
        // the button.
        handle(
            pushed(WebSocketEventType::PatientUpdated, patientModel(kOtherId, "Dumas", "Marco")));
        QCOMPARE(PatientCurrentController().getCurrentPatient(scope()), current);
        QVERIFY(lastToast()->actionButton()->isVisible());
    }

    // "Patient supprimé" stays up through a click outside; "Fermer", Escape, the mouse's back
    // button and Alt+Left close it, and the handling goes on.
    void theOpenPatientDeletedElsewhere_data()
    {
        QTest::addColumn<QString>("way");
        // The text serves as row name and as the input to send; everything but "Fermer" is passed
        // on to sendBackInput().
        for (const char* way : {"Fermer", "escape", "mouse back button", "alt+left"}) {
            QTest::newRow(way) << QString::fromLatin1(way);
        }
    }

    void theOpenPatientDeletedElsewhere()
    {
        QFETCH(QString, way);
        const auto list = patients();
        QVERIFY(list);
        // Started without waiting, because the handling pauses at the dialog and the test has to
        // act in the meantime.
        auto handling = handler()->handleEvent(
            pushed(WebSocketEventType::PatientDeleted, patientModel(kOpenId, "Martin")), scope());
        QPointer<PatientDeletedDialog> dialog;
        // A QPointer, because the dialog may be destroyed as it closes; the later checks then read
        // null instead of a dangling pointer. The inner parentheses make the assignment part of
        // the condition that is tried again.
        QTRY_VERIFY((dialog = m_window->findChild<PatientDeletedDialog*>()) && dialog->isVisible());
        // Shows the order of the handling: the list has already lost the patient, while the toast
        // and the clearing of the current patient wait for the dialog to close.
        QCOMPARE(list->state().value().size(), 1);
        QVERIFY(m_toasts->toasts().isEmpty());
        QVERIFY(PatientCurrentController().getCurrentPatient(scope()));
        // The dialog fills the window and the card sits inside it, so a point 3 px from the corner
        // falls beside the card.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        // Lets a close that was merely queued take effect, so the check after it can't pass too
        // early.
        QVERIFY(waitForQueuedWork());
        QVERIFY(dialog && dialog->isVisible());
        if (way == QLatin1String("Fermer")) {
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        } else {
            sendBackInput(way, m_window, dialog->card());
        }
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        // Now the rest of the handling can run: after this the toast is up and there is no current
        // patient.
        orvanta::waitFor(std::move(handling));
        QCOMPARE(lastToast()->description(), QStringLiteral("Patient supprimé"));
        QCOMPARE(PatientCurrentController().getCurrentPatient(scope()), std::nullopt);
    }

    // Its title, its two lines and "Fermer" show whole at the first window size and at the
    // smallest the window may take.
    void theDeletedPatientDialogShowsWhole_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("640 x 360") << QSize(640, 360);
    }

    void theDeletedPatientDialogShowsWhole()
    {
        QFETCH(QSize, windowSize);
        QVERIFY(patients());
        // Resized before the event, so the dialog is laid out for this size from the start.
        m_window->resize(windowSize);
        auto handling = handler()->handleEvent(
            pushed(WebSocketEventType::PatientDeleted, patientModel(kOpenId, "Martin")), scope());
        QPointer<PatientDeletedDialog> dialog;
        QTRY_VERIFY((dialog = m_window->findChild<PatientDeletedDialog*>()) && dialog->isVisible());
        // Gives the layout time to settle before sizes are read and the picture is taken.
        QVERIFY(waitForQueuedWork());
        // Saved before the checks, to be looked at when one fails.
        QVERIFY(saveScreenshot(m_window, QStringLiteral("patient_deleted_dialog_%1x%2.png")
                                             .arg(windowSize.width())
                                             .arg(windowSize.height())));
        QWidget* card = dialog->card();
        const auto* title = card->findChild<QLabel*>(QStringLiteral("DialogTitle"));
        const auto* text = card->findChild<QLabel*>(QStringLiteral("DialogText"));
        QVERIFY(title && text);
        QCOMPARE(text->text(), QStringLiteral("Ce patient a été supprimé. Vous allez être "
                                              "redirigé vers la liste des patients."));
        // The dialog has to cover the window entirely, and the card has to fit inside it even at
        // 640 x 360.
        QCOMPARE(dialog->geometry(), m_window->rect());
        QVERIFY(dialog->rect().contains(card->geometry()));
        QVERIFY(title->height() >= title->sizeHint().height());
        // The text wraps, so its size hint says little. What counts is the height it needs at the
        // width it was given: 60 px of text in a 40 px label would be cut off.
        QVERIFY2(text->heightForWidth(text->width()) <= text->height(),
                 qPrintable(QStringLiteral("%1 px of text in %2 px")
                                .arg(text->heightForWidth(text->width()))
                                .arg(text->height())));
        QPushButton* close = dialog->closeButton();
        QVERIFY(close->height() >= close->sizeHint().height());
        QVERIFY(close->width() >= close->sizeHint().width());
        const QList<const QWidget*> parts{title, text, close};
        // geometry() is relative to the parent, so comparing it with the card's rect takes the
        // three parts to be direct children of the card.
        for (const QWidget* part : parts) {
            QVERIFY(card->rect().contains(part->geometry()));
        }
        // Title, text and button have to follow each other downwards without sharing a row of
        // pixels.
        QVERIFY(title->geometry().bottom() < text->geometry().top());
        QVERIFY(text->geometry().bottom() < close->geometry().top());
        // Closing the dialog lets the handling finish before cleanup() deletes the window it works
        // on.
        QTest::mouseClick(close, Qt::LeftButton);
        orvanta::waitFor(std::move(handling));
        QCOMPARE(PatientCurrentController().getCurrentPatient(scope()), std::nullopt);
    }

    void aPictureUploadedForTheOpenPatientMovesTheSlideshow()
    {
        const auto pictures = openPictures();
        QVERIFY(pictures);
        // Index 3 is m11.jpg, well away from where the new picture will go, so a move can't be
        // mistaken for staying put.
        const auto view = attachSlideshow(3);
        handle(pushed(WebSocketEventType::MediaUploaded, patientModel(kOpenId, "Martin"),
                      mediaModel("new.jpg", 9, 5)));
        // new.jpg carries 09:00, the same time as m9.jpg, and goes in ahead of it at index 1. The
        // slideshow then leaves index 3 for index 1 to show the new picture.
        QCOMPARE(openPictureIds(),
                 QStringList({"m8.jpg", "new.jpg", "m9.jpg", "m10.jpg", "m11.jpg", "m12.jpg"}));
        QCOMPARE(scope().read(slideshowCurrentIndexStateProvider())->state(), 1);
        QCOMPARE(view->animatedTo, 1);
        QCOMPARE(view->animationMs, 250);
        QCOMPARE(lastToast()->description(), QStringLiteral("Photo ajoutée au patient"));
        QVERIFY(lastToast()->thumbnail());

        // Once the slideshow is gone its detached controller moves nothing.
        scope().read(slideshowPageControllerProvider())->state()->detach();
        // Back to "not moved": the 1 left by the first upload would otherwise hide whether the
        // second one caused a move. The detached controller is still in the scope when that event
        // arrives.
        view->animatedTo = -1;
        handle(pushed(WebSocketEventType::MediaUploaded, patientModel(kOpenId, "Martin"),
                      mediaModel("later.jpg", 13)));
        QCOMPARE(view->animatedTo, -1);
    }

    // The other patient's picture list is loaded and empty, and it stays empty: the upload is
    // announced with a button to the patient but not added to that list.
    void aPictureForAnotherPatientOnlyAnnouncesIt()
    {
        const auto others = scope().read(mediaListNotifierProvider(), kOtherId);
        // Waits for the load to end, so the empty list below is the result of the event and not of
        // a pending answer.
        QTRY_VERIFY(others->state().hasData());
        handle(pushed(WebSocketEventType::MediaUploaded, patientModel(kOtherId, "Dumas", "marc"),
                      mediaModel("x.jpg", 9)));
        QVERIFY(others->state().value().isEmpty());
        QCOMPARE(lastToast()->title(), QStringLiteral("Dumas Marc"));
        QVERIFY(lastToast()->actionButton()->isVisible());
    }

    void aPictureRetouchedElsewhereIsReplacedAndEvicted()
    {
        const auto pictures = openPictures();
        QVERIFY(pictures);
        handle(pushed(WebSocketEventType::MediaUpdated, patientModel(kOpenId, "Martin"),
                      mediaModel("m9.jpg", 9, 999)));
        // Index 1 is m9.jpg, the 09:00 picture; its size goes from that of the sample to 999 while
        // its place stays the same.
        QCOMPARE(pictures->state().value().at(1).size, 999);
        // A retouched picture keeps its id and therefore its addresses, so a cached image would go
        // on showing the old content. The thumbnail, the preview and the raw picture are each
        // evicted.
        QCOMPARE(m_evicted.size(), 3);
        QVERIFY(m_evicted[0].endsWith("/m9.jpg/thumbnail"));
        QVERIFY(m_evicted[1].endsWith("/m9.jpg/preview"));
        QVERIFY(m_evicted[2].endsWith("/m9.jpg/raw"));

        // Evicted too when another patient's page is open.
        PatientCurrentController().resetCurrentPatient(scope());
        handle(pushed(WebSocketEventType::MediaUpdated, patientModel(kOtherId, "Dumas"),
                      mediaModel("y.jpg", 9)));
        // Three more addresses for y.jpg, although no patient is current and its list was not
        // touched: eviction doesn't depend on what is open.
        QCOMPARE(m_evicted.size(), 6);
        QCOMPARE(lastToast()->description(), QStringLiteral("Photo retouchée"));
    }

    void aPictureDeletedElsewhereKeepsTheSlideshowOnAPicture_data()
    {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("expected");
        // Four pictures are left, at indexes 0 to 3, so index 4 falls back to 3, the new last one.
        QTest::newRow("the shown last picture") << "m12.jpg" << 4 << 3;
        // m9.jpg was at index 1, ahead of m11.jpg at 3. m11.jpg slides to index 2 and the
        // slideshow follows it, so the same picture stays on show.
        QTest::newRow("one before the shown one") << "m9.jpg" << 3 << 2;
        // The index stays at 2, where m11.jpg has moved up into the place of the deleted picture.
        QTest::newRow("the shown one in the middle") << "m10.jpg" << 2 << 2;
        // m11.jpg at index 3 lies behind the shown m9.jpg at 1, so nothing shifts.
        QTest::newRow("one after the shown one") << "m11.jpg" << 1 << 1;
    }

    void aPictureDeletedElsewhereKeepsTheSlideshowOnAPicture()
    {
        QFETCH(QString, deleted);
        QFETCH(int, shown);
        QFETCH(int, expected);
        QVERIFY(openPictures());
        const auto view = attachSlideshow(shown);
        // A deletion carries the picture's id alone; the media argument stays empty.
        handle(pushed(WebSocketEventType::MediaDeleted, patientModel(kOpenId, "Martin"),
                      std::nullopt, deleted));
        QVERIFY(!openPictureIds().contains(deleted));
        QCOMPARE(scope().read(slideshowCurrentIndexStateProvider())->state(), expected);
        // The page view is told its target in each row, even where the index keeps its value.
        QCOMPARE(view->animatedTo, expected);
        QCOMPARE(lastToast()->description(), QStringLiteral("Photo supprimée du patient"));
    }

    void aPercentEncodedIdMatchesItsPicture()
    {
        const QByteArray jpeg = makeSampleJpeg(QSize(32, 32), Qt::red);
        // Added before the list is first read, so it arrives with the five others as a sixth
        // picture.
        m_fixture->server().addMedia(kUser, kOpenId, QStringLiteral("with blank.jpg"), jpeg);
        QVERIFY(openPictures());
        // The id arrives percent-encoded while the list holds the plain name, so it has to be
        // decoded before the two are compared.
        handle(pushed(WebSocketEventType::MediaDeleted, patientModel(kOpenId, "Martin"),
                      std::nullopt, QStringLiteral("with%20blank.jpg")));
        QVERIFY(!openPictureIds().contains(QStringLiteral("with blank.jpg")));
        handle(pushed(WebSocketEventType::MediaDeleted, patientModel(kOpenId, "Martin"),
                      std::nullopt, QStringLiteral("gone.jpg")));
        // An unknown id is logged in both forms and changes nothing: of the six pictures only the
        // blank one has gone, which leaves 5.
        QCOMPARE(m_fixture->log().messages().constLast(),
                 QStringLiteral("ApiServerWebSocketEventHandler: Media with id gone.jpg "
                                "(decoded: gone.jpg) not found in local list for patient p-open"));
        QCOMPARE(openPictureIds().size(), 5);
    }

    void eventsWithoutTheirPayloadAreWarnedAbout_data()
    {
        // The event type travels as an int and is cast back in the test, so the enum needs no
        // registration as a test data type.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("warning");
        QTest::newRow("created") << int(WebSocketEventType::PatientCreated)
                                 << "patient_created event missing patient data";
        QTest::newRow("opened") << int(WebSocketEventType::PatientOpened)
                                << "patient_opened event missing patient data";
        QTest::newRow("uploaded") << int(WebSocketEventType::MediaUploaded)
                                  << "media_uploaded event missing patient or media data";
        QTest::newRow("deleted") << int(WebSocketEventType::MediaDeleted)
                                 << "media_deleted event missing patient or mediaId";
    }

    void eventsWithoutTheirPayloadAreWarnedAbout()
    {
        QFETCH(int, type);
        QFETCH(QString, warning);
        // Patient, media and media id are all left out, so each event type meets the lack of its
        // own payload.
        handle(pushed(static_cast<WebSocketEventType>(type), std::nullopt));
        // Compares the whole log: exactly one warning, with nothing else before or after it.
        QCOMPARE(m_fixture->log().messages(),
                 QStringList({QStringLiteral("ApiServerWebSocketEventHandler: ") + warning}));
    }

    // Follows one frame from the server through the service and the event manager to the handler
    // and the list.
    void aPushedUploadTravelsFromTheServerToTheList()
    {
        QVERIFY(openPictures());
        // Created before connect(), so someone is already listening when the first event comes in.
        new ApiServerWebSocketEventManager(m_window, &scope());
        orvanta::waitFor(sl().get<ApiServerWebSocketService>()->connect());
        QTRY_COMPARE(m_fixture->server().webSocketCount(kUser), 1);
        m_fixture->server().pushEvent(kUser, {{"type", "media_uploaded"},
                                              {"deviceId", "workstation-2"},
                                              {"patient", patientModel(kOpenId, "Martin").toJson()},
                                              {"media", mediaModel("pushed.jpg", 14).toJson()}});
        QTRY_VERIFY(openPictureIds().contains(QStringLiteral("pushed.jpg")));
    }

    // A picture pushed while the open patient's list loads shows, with its snack bar, once the
    // list's answer is in.
    void aPictureUploadedWhileTheListLoadsShowsAfterTheAnswer()
    {
        const auto service = openChannel();
        QVERIFY(service);
        PracticeRouteScript slow;
        // Leaves ample time to push the event and see it received before the list's answer. It
        // applies to one request, so a later one is answered without this delay.
        slow.delayMs = 2000;
        slow.times = 1;
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetMedias(), slow);
        const auto list = scope().read(mediaListNotifierProvider(), kOpenId);
        QVERIFY(list->state().isLoading());
        // Tells when the service has passed the event on. Without it, the checks that nothing
        // shows yet could run before the event had even arrived.
        QSignalSpy received(service.get(), &ApiServerWebSocketService::eventReceived);
        m_fixture->server().pushEvent(kUser, uploadedElsewhere(kOpenId, "Martin", "pushed.jpg"));
        QTRY_COMPARE(received.size(), 1);
        QVERIFY(list->state().isLoading());
        QVERIFY(m_toasts->toasts().isEmpty());

        // Longer than the usual QTRY limit, to leave room for the 2000 ms delay.
        QTRY_VERIFY_WITH_TIMEOUT(list->state().hasData(), 10000);
        // The picture must appear exactly once beside the five from the answer, so neither lost
        // when the answer replaces the list nor added twice.
        QCOMPARE(openPictureIds().count(QStringLiteral("pushed.jpg")), 1);
        QCOMPARE(openPictureIds().size(), 6);
        QTRY_COMPARE(m_toasts->toasts().size(), 1);
        QCOMPARE(lastToast()->description(), QStringLiteral("Photo ajoutée au patient"));
        QVERIFY(m_fixture->log().messages().isEmpty());
    }

    // A frame read just before a sign-out never reaches the next user's screens.
    void aFrameQueuedAtSignOutIsDropped()
    {
        const auto service = openChannel();
        QVERIFY(service);
        // Slots in the same thread run in the order they were connected. The service connected its
        // own while opening the channel, so the lambda added here comes second.
        auto* socket = service->findChild<QWebSocket*>();
        QVERIFY(socket);
        // Runs after the service took the frame, before it is read.
        connect(socket, &QWebSocket::textMessageReceived, socket, []() { SignOutCleanup::run(); });
        m_fixture->server().pushEvent(kUser, uploadedElsewhere(kOtherId, "Dumas", "before.jpg"));
        QTRY_COMPARE(m_fixture->server().webSocketCount(kUser), 0);

        const QString next = QStringLiteral("next.user@example.com");
        m_fixture->signInAs(next);
        QVERIFY(openChannel(next));
        // The second event is the proof that the first was dropped and not just late: once it has
        // been announced, a single toast with its own name must be there.
        m_fixture->server().pushEvent(
            next, uploadedElsewhere(QStringLiteral("p-next"), "Roux", QStringLiteral("after.jpg")));
        QTRY_COMPARE(m_toasts->toasts().size(), 1);
        QCOMPARE(lastToast()->title(), QStringLiteral("Roux Zoé"));
        // Neither upload concerned an open patient, so handling them must not have created a
        // picture list.
        QVERIFY(scope().members(mediaListNotifierProvider()).isEmpty());
    }

    // Events the server sends at once with its handshake answer are applied.
    void eventsSentWithTheHandshakeAnswerAreApplied()
    {
        // Loaded before the channel opens, because patient events are dropped while the list is
        // loading.
        const auto list = patients();
        QVERIFY(list);
        FakePracticeServer& server = m_fixture->server();
        // The push happens inside the server's own signal, as early as it can send on the new
        // socket, so the client has to be ready to read as soon as the handshake ends.
        connect(&server, &FakePracticeServer::webSocketConnected, this,
                [&server](const QString& user) {
                    for (const QString& id : {QStringLiteral("p-a"), QStringLiteral("p-b")}) {
                        server.pushEvent(user, {{"type", "patient_created"},
                                                {"deviceId", "workstation-2"},
                                                {"patient", patientModel(id, "Petit").toJson()}});
                    }
                });
        QVERIFY(openChannel());
        // The two patients from init() plus p-a and p-b; a lost event would leave the count at 3.
        QTRY_COMPARE(list->state().value().size(), 4);
        QCOMPARE(m_toasts->toasts().size(), 2);
    }
};

QTEST_MAIN(TestApiServerWebSocketEvents)
#include "tst_api_server_web_socket_events.moc"
