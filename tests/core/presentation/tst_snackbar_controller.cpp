/*
 * Drives SnackbarController through a real window and checks the toasts that appear in its
 * ToastHost: texts, durations, buttons, clipboard and thumbnails. The tests pass m_page to the
 * controller and read the outcome from m_host, both rebuilt by init(). Durations and the thumbnail
 * loader are static settings of the controller, so a test changes them before it shows a toast and
 * cleanup() puts the defaults back. Timers and thumbnail coroutines need the event loop, which is
 * why later states are awaited with the QTRY macros.
 */
#include "platform/http/http_exception.h"
#include "platform/image/network_image_cache.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_snack_bar.h"
#include "platform/widgets/toast_thumbnail.h"
#include "platform/widgets/toast_widget.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "testing/http/fake_http_server.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoroTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

using namespace orvanta;

namespace {
QByteArray jpegBytes()
{
    // A small one-colour picture encoded in memory gives the thumbnail tests bytes that really
    // decode, without a file on disk.
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 80));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}
} // namespace

class TestSnackbarController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Holds for the whole run: the position checks and short waits below leave no time for
    // animations.
    void initTestCase() { ToastWidget::setAnimationsEnabled(false); }

    void init()
    {
        m_window = new QWidget();
        m_window->resize(1000, 700);
        m_page = new QWidget(m_window);
        m_page->setGeometry(m_window->rect());
        m_host = new ToastHost(m_window);
        m_window->show();
        // The tests send mouse clicks and compare positions, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The clipboard outlives a single test, and messageWithActionRunsIt() relies on finding it
        // empty.
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        // The window takes its children with it. After withoutAHostNothingHappens() the pointer is
        // null, which delete accepts.
        delete m_window;
        // Empty braces bring back the default durations that defaultDurations() expects: 5000,
        // 4000 and 1000 ms.
        SnackbarController::setDurations({});
        // An empty function selects the built-in loader again, which
        // defaultLoaderUsesTheImageCache() needs.
        SnackbarController::setThumbnailLoader({});
    }

    void defaultDurations()
    {
        const SnackbarDurations durations = SnackbarController::durations();
        QCOMPARE(durations.errorMs, 5000);
        QCOMPARE(durations.messageMs, 4000);
        QCOMPARE(durations.copiedConfirmationMs, 1000);

        SnackbarController::showErrorSnackbar(m_page, QStringLiteral("e"));
        SnackbarController::showMessageSnackbar(m_page, QStringLiteral("i"));
        // The list keeps the order of showing, so index 0 is the error and index 1 the message.
        const auto toasts = m_host->toasts();
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts[0]->type(), ToastType::Error);
        QCOMPARE(toasts[0]->options().durationMs, 5000);
        QCOMPARE(toasts[1]->type(), ToastType::Information);
        QCOMPARE(toasts[1]->options().durationMs, 4000);
        QCOMPARE(ToastWidget::cardColor(ToastType::Information), QColor(Qt::white));
        QCOMPARE(ToastWidget::accentColor(ToastType::Information), QColor::fromRgb(0x1565A0));
        QCOMPARE(ToastWidget::textColor(ToastType::Error), QColor(Qt::white));
    }

    void plainTextErrorIsShownAndCopiedAsIs()
    {
        SnackbarController::showErrorSnackbar(m_page, QStringLiteral("Erreur inconnue"));
        ToastWidget* toast = m_host->toasts().value(0);
        QVERIFY(toast);
        // Without a title argument the whole text lands in the description and the title stays
        // empty.
        QCOMPARE(toast->title(), QString());
        QCOMPARE(toast->description(), QStringLiteral("Erreur inconnue"));
        QTest::mouseClick(toast->contentArea(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Erreur inconnue"));
    }

    void errorWithTitleCopiesBothTrimmedAndConfirms()
    {
        // The values are error, message and copy confirmation in milliseconds; the last one comes
        // back in the confirmation check below.
        SnackbarController::setDurations({200, 4000, 1000});
        const QString title = QStringLiteral("  Erreur lors du téléchargement de photo.jpg");
        SnackbarController::showErrorSnackbar(
            m_page,
            std::make_exception_ptr(ApiServerException(QStringLiteral("HTTP_ERROR"),
                                                       QStringLiteral("HTTP 500 \n"), 500)),
            title);
        ToastWidget* toast = m_host->toasts().value(0);
        QVERIFY(toast);
        // The shown title keeps its two leading spaces, while the description has already lost the
        // trailing blank and line break of "HTTP 500 \n".
        QCOMPARE(toast->title(), title);
        QCOMPARE(toast->description(), QStringLiteral("HTTP 500"));

        QTest::mouseClick(toast->contentArea(), Qt::LeftButton);
        // The copy joins title and description with one line break, and here the leading spaces of
        // the title are gone too.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Erreur lors du téléchargement de photo.jpg\nHTTP 500"));
        // The confirmation is a snack bar of the host and not a further toast, so the toast count
        // below stays at 1.
        ToastSnackBar* confirmation = m_host->snackBar();
        QVERIFY(confirmation);
        QCOMPARE(confirmation->text(), QStringLiteral("Message copié"));
        QCOMPARE(confirmation->durationMs(), 1000);
        QCOMPARE(confirmation->background(), QColor::fromRgb(0x42, 0x42, 0x42));
        // The click kept the toast.
        QVERIFY(!toast->isClosing());
        QCOMPARE(m_host->toasts().size(), 1);
    }

    void errorToastStaysItsDurationOrUntilClosed()
    {
        // The confirmation lasts 50 ms and the error 300 ms, so the first can vanish while the
        // second is still visible.
        SnackbarController::setDurations({300, 4000, 50});
        SnackbarController::showErrorSnackbar(m_page, std::runtime_error("Exception: boom"));
        // QPointer turns null once the toast is deleted, which lets the test see the removal
        // without touching a dead object.
        QPointer<ToastWidget> timed = m_host->toasts().value(0);
        QVERIFY(timed);
        QCOMPARE(timed->description(), QStringLiteral("Exception: boom"));
        // Clicks on it copy but never close it.
        QTest::mouseClick(timed->contentArea(), Qt::LeftButton);
        QTest::mouseClick(timed, Qt::LeftButton, {}, QPoint(10, timed->height() / 2));
        // 100 ms is past the 50 ms of the confirmation but well short of the 300 ms of the toast.
        QTest::qWait(100);
        QVERIFY(timed && !timed->isClosing());
        QTRY_VERIFY(m_host->snackBar() == nullptr);
        QVERIFY(timed && !timed->isClosing());
        QTRY_VERIFY(timed.isNull());

        // Back to 5000 ms, so that the close button and not a short timer removes the next toast.
        SnackbarController::setDurations({});
        SnackbarController::showErrorSnackbar(m_page, QStringLiteral("x"));
        QPointer<ToastWidget> closable = m_host->toasts().value(0);
        QVERIFY(closable);
        QTest::mouseClick(closable->closeButton(), Qt::LeftButton);
        // The host drops the toast from its list during the click, but the widget itself may be
        // deleted later, hence the wait that follows.
        QVERIFY(m_host->toasts().isEmpty());
        QTRY_VERIFY(closable.isNull());
    }

    void httpFailureTurnsIntoFrench()
    {
        // The request only fills the exception; showing the error text does not depend on a server
        // at this address.
        HttpRequestOptions request;
        request.uri = QUrl(QStringLiteral("http://127.0.0.1:32768/api/status"));
        SnackbarController::showErrorSnackbar(
            m_page,
            std::make_exception_ptr(HttpException(HttpExceptionKind::ConnectionError, request)));
        QCOMPARE(m_host->toasts().value(0)->description(),
                 QStringLiteral("Erreur de connexion.\nImpossible de joindre le serveur, vérifiez "
                                "votre connexion internet."));
    }

    void messageWithActionRunsIt()
    {
        int runs = 0;
        SnackbarController::showMessageSnackbar(m_page, QStringLiteral("Nouvelle photo"),
                                                {.subMessage = QStringLiteral("Dupont Marie"),
                                                 .actionLabel = QStringLiteral("Voir"),
                                                 .onActionPressed = [&runs]() {
                                                     ++runs;
                                                 }});
        ToastWidget* toast = m_host->toasts().value(0);
        QVERIFY(toast);
        QCOMPARE(toast->title(), QStringLiteral("Nouvelle photo"));
        QCOMPARE(toast->description(), QStringLiteral("Dupont Marie"));
        QVERIFY(toast->actionButton());
        QCOMPARE(toast->actionButton()->text(), QStringLiteral("Voir"));
        QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
        // The callback has run by the time the click returns, so no wait is needed.
        QCOMPARE(runs, 1);
        // Information toasts copy nothing.
        QTest::mouseClick(toast->contentArea(), Qt::LeftButton);
        // init() emptied the clipboard, so empty text shows that neither click wrote to it.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    // A button needs both a label and a callback; the two halves are tried one at a time.
    void actionLabelWithoutCallbackShowsNoButton()
    {
        SnackbarController::showMessageSnackbar(m_page, QStringLiteral("t"),
                                                {.actionLabel = QStringLiteral("Voir")});
        QCOMPARE(m_host->toasts().value(0)->actionButton(), nullptr);
        SnackbarController::showMessageSnackbar(m_page, QStringLiteral("t"),
                                                {.onActionPressed = []() {
                                                }});
        QCOMPARE(m_host->toasts().value(1)->actionButton(), nullptr);
    }

    void newToastsNeverReplaceOlderOnes()
    {
        SnackbarController::showMessageSnackbar(m_page, QStringLiteral("un"));
        SnackbarController::showErrorSnackbar(m_page, QStringLiteral("deux"));
        SnackbarController::showMessageSnackbar(m_page, QStringLiteral("trois"));
        const auto toasts = m_host->toasts();
        QCOMPARE(toasts.size(), 3);
        // Strictly growing top edges show that the toasts neither overlap in place nor change
        // order: the newest is lowest.
        QVERIFY(toasts[0]->geometry().top() < toasts[1]->geometry().top());
        QVERIFY(toasts[1]->geometry().top() < toasts[2]->geometry().top());
    }

    void thumbnailLoadsThroughTheLoader()
    {
        QStringList asked;
        const QByteArray jpeg = jpegBytes();
        // Captures of a coroutine lambda live in the lambda object and not in the coroutine frame.
        // The loader must therefore stay set until jpeg has been returned, which the wait for
        // Loaded below ensures.
        SnackbarController::setThumbnailLoader(
            [&asked, jpeg](QString address) -> QCoro::Task<QByteArray> {
                asked.append(address);
                QTimer timer;
                timer.setSingleShot(true);
                // The 30 ms pause keeps the thumbnail in its loading state long enough to be
                // checked.
                timer.start(30);
                co_await timer;
                co_return jpeg;
            });
        int runs = 0;
        SnackbarController::showMessageSnackbarWithThumbnail(
            m_page, QStringLiteral("Nouvelle photo"), QStringLiteral("Ajoutée par le poste 2"),
            QStringLiteral("http://127.0.0.1:32768/api/media/m1/thumbnail"), QStringLiteral("Voir"),
            [&runs]() { ++runs; });
        ToastWidget* toast = m_host->toasts().value(0);
        QVERIFY(toast && toast->thumbnail());
        QCOMPARE(toast->thumbnail()->state(), ToastThumbnail::State::Loading);
        QCOMPARE(toast->title(), QStringLiteral("Nouvelle photo"));
        QCOMPARE(toast->description(), QStringLiteral("Ajoutée par le poste 2"));
        QCOMPARE(toast->options().durationMs, 4000);
        QTRY_COMPARE(toast->thumbnail()->state(), ToastThumbnail::State::Loaded);
        // One entry means that the loader was asked once, with the address unchanged.
        QCOMPARE(asked,
                 QStringList{QStringLiteral("http://127.0.0.1:32768/api/media/m1/thumbnail")});
        QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
        QCOMPARE(runs, 1);
    }

    // Without a loader of its own the toast draws from the network image cache: an address
    // already shown is not fetched again.
    void defaultLoaderUsesTheImageCache()
    {
        QTemporaryDir folder;
        NetworkImageCacheOptions cacheOptions;
        cacheOptions.directory = folder.filePath(QStringLiteral("images"));
        // The cache instance is process-wide, so it is replaced before the first toast asks for a
        // picture.
        NetworkImageCache::setInstance(std::make_shared<NetworkImageCache>(cacheOptions));
        testing::FakeHttpServer server;
        QVERIFY(server.listen());
        // This is the one path with an answer set; the "missing" address below has none and must
        // end as Failed.
        server.setAnswer(
            QStringLiteral("GET"), QStringLiteral("/api/media/m1/thumbnail"),
            testing::FakeHttpAnswer::bytes(200, jpegBytes(), QStringLiteral("image/jpeg")));
        const QString found = server.baseUrl() + QStringLiteral("/api/media/m1/thumbnail");
        SnackbarController::showMessageSnackbarWithThumbnail(m_page, QStringLiteral("a"),
                                                             QStringLiteral("b"), found);
        SnackbarController::showMessageSnackbarWithThumbnail(
            m_page, QStringLiteral("a"), QStringLiteral("b"),
            server.baseUrl() + QStringLiteral("/api/media/missing/thumbnail"));
        ToastWidget* first = m_host->toasts().value(0);
        ToastWidget* missing = m_host->toasts().value(1);
        QTRY_COMPARE(first->thumbnail()->state(), ToastThumbnail::State::Loaded);
        QTRY_COMPARE(missing->thumbnail()->state(), ToastThumbnail::State::Failed);
        // Two addresses make two requests, so the failed one was not tried again.
        QCOMPARE(server.requestCount(), 2);
        QVERIFY(QFileInfo::exists(NetworkImageCache::instance()->filePathFor(found)));

        SnackbarController::showMessageSnackbarWithThumbnail(m_page, QStringLiteral("a"),
                                                             QStringLiteral("b"), found);
        ToastWidget* again = m_host->toasts().value(2);
        QTRY_COMPARE(again->thumbnail()->state(), ToastThumbnail::State::Loaded);
        // The count is still 2 after the third toast: its picture came from the cache.
        QCOMPARE(server.requestCount(), 2);
        // Lets go of the cache before its temporary folder is removed at the end of this function.
        NetworkImageCache::setInstance({});
    }

    void thumbnailThatCannotLoadShowsTheBrokenSquare()
    {
        SnackbarController::setThumbnailLoader([](QString) -> QCoro::Task<QByteArray> {
            throw std::runtime_error("404");
            // Never reached, yet needed: a co_return makes the lambda a coroutine, so the
            // exception travels through the task instead of leaving the call directly.
            co_return QByteArray();
        });
        SnackbarController::showMessageSnackbarWithThumbnail(
            m_page, QStringLiteral("a"), QStringLiteral("b"),
            QStringLiteral("http://127.0.0.1:1/x"));
        ToastWidget* toast = m_host->toasts().value(0);
        QTRY_COMPARE(toast->thumbnail()->state(), ToastThumbnail::State::Failed);
        QCOMPARE(toast->actionButton(), nullptr);

        // This load succeeds, but its bytes are not a picture, so the failure comes from decoding
        // instead of the loader.
        SnackbarController::setThumbnailLoader(
            [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray("garbage"); });
        SnackbarController::showMessageSnackbarWithThumbnail(
            m_page, QStringLiteral("a"), QStringLiteral("b"),
            QStringLiteral("http://127.0.0.1:1/y"));
        QTRY_COMPARE(m_host->toasts().value(1)->thumbnail()->state(),
                     ToastThumbnail::State::Failed);
    }

    void toastThatLeftBeforeItsThumbnailIsLeftAlone()
    {
        SnackbarController::setThumbnailLoader([](QString) -> QCoro::Task<QByteArray> {
            QTimer timer;
            timer.setSingleShot(true);
            // The 80 ms leave time to close the toast before the bytes arrive.
            timer.start(80);
            co_await timer;
            co_return QByteArray("late");
        });
        SnackbarController::showMessageSnackbarWithThumbnail(
            m_page, QStringLiteral("a"), QStringLiteral("b"),
            QStringLiteral("http://127.0.0.1:1/z"));
        QPointer<ToastWidget> toast = m_host->toasts().value(0);
        toast->closeButton()->click();
        QTRY_VERIFY(toast.isNull());
        // Runs the event loop past the 80 ms, so the late bytes arrive with the toast gone.
        // Getting through this wait without a crash is the whole check.
        QTest::qWait(150);
    }

    void withoutAHostNothingHappens()
    {
        delete m_window;
        // Without this, cleanup() would delete the window a second time.
        m_window = nullptr;
        QCOMPARE(ToastHost::instance(), nullptr);
        // The page died with its window, so null is passed; the test holds if both calls simply
        // return.
        SnackbarController::showErrorSnackbar(nullptr, QStringLiteral("x"));
        SnackbarController::showMessageSnackbar(nullptr, QStringLiteral("x"));
    }

private:
    // Owns the page and the host as its children, so this is the only pointer that is deleted.
    QWidget* m_window = nullptr;
    QWidget* m_page = nullptr;
    // Becomes null by itself when the window takes the host down.
    QPointer<ToastHost> m_host;
};

// Widgets and the clipboard need a full GUI application, so the guiless variant would not do here.
QTEST_MAIN(TestSnackbarController)
#include "tst_snackbar_controller.moc"
