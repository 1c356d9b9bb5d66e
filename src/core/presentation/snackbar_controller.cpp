/*
 * Turns errors and messages into toasts on the host found for the caller's widget; without a host
 * the call only logs. The error overloads all reduce their input to text and meet in
 * showErrorText(). A thumbnail toast is shown at once in its loading state, and a detached
 * coroutine fills in the picture after a short pause. Durations and the thumbnail loader live in
 * function-local statics shared by the whole process, so a change applies to whatever reads them
 * next.
 */
#include "src/core/presentation/snackbar_controller.h"

#include "platform/image/picture_data_check.h"

#include "platform/async/fire_and_forget.h"
#include "platform/async/wake_up.h"
#include "platform/image/network_image_cache.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_snack_bar.h"
#include "platform/widgets/toast_thumbnail.h"
#include "src/core/presentation/error_display_helper.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>

namespace orvanta {

namespace {
SnackbarDurations& durationSlot()
{
    static SnackbarDurations durations;
    return durations;
}

SnackbarController::ThumbnailLoader& loaderSlot()
{
    static SnackbarController::ThumbnailLoader loader;
    return loader;
}

// In a burst of notifications most toasts leave before anyone could see them: the picture is
// fetched only for a toast still shown after this pause, never once for each of thousands.
constexpr std::chrono::milliseconds kThumbnailPause{100};

// Whether the toast is still there at the pause's end. The toast's end stops the pause at
// once, so no frame is left waiting on a toast long gone, nor past the end of the program;
// the toast is then inside its destructor and must not be touched, not even through a
// QPointer.
QCoro::Task<bool> pauseWhileShown(const QPointer<ToastWidget>& toast)
{
    // The parameter is a reference into the caller's coroutine frame, which stays alive because
    // the caller awaits this task directly. A null toast ends here, before anything is connected.
    if (!toast) {
        co_return false;
    }
    WakeUp paused;
    bool gone = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, paused.context(), [&paused]() { paused.wake(); });
    // Either signal ends the wait, and the flag tells them apart. It is set before wake() so that
    // the resumed code already sees it.
    QObject::connect(toast, &QObject::destroyed, paused.context(), [&paused, &gone]() {
        gone = true;
        paused.wake();
    });
    timer.start(kThumbnailPause);
    co_await paused;
    co_return !gone;
}

QCoro::Task<> loadThumbnailInto(QPointer<ToastWidget> toast, QString address)
{
    if (!co_await pauseWhileShown(toast)) {
        co_return;
    }
    // The toast can still exist here while it is on its way out; a fetch for it would be wasted.
    if (!toast || toast->isClosing()) {
        co_return;
    }
    // The same cache as the picture lists, unless a test replaced the loader.
    const SnackbarController::ThumbnailLoader loader = loaderSlot();
    QImage image;
    try {
        if (!address.isEmpty()) {
            // The loader was copied out of the slot after the pause, so a replacement made during
            // the pause is used, while one made during the fetch cannot destroy the function that
            // is still running.
            if (loader) {
                const QByteArray bytes = co_await loader(address);
                image = decodeCheckedPicture(bytes);
            } else {
                image = co_await NetworkImageCache::instance()->getImage(address);
            }
        }
    } catch (const std::exception& error) {
        // Failures end here: the image stays null and the toast shows the failed state below.
        // Nothing is thrown into the detached task.
        qDebug().noquote() << "Thumbnail could not be loaded:" << error.what();
    } catch (...) {
        qDebug().noquote() << "Thumbnail could not be loaded";
    }
    // The toast may have gone during the fetch, so the pointer is tested again before use.
    if (!toast || !toast->thumbnail()) {
        co_return;
    }
    // A null image covers an empty address as well as a failed fetch.
    if (image.isNull()) {
        toast->thumbnail()->setFailed();
    } else {
        toast->thumbnail()->setPixmap(QPixmap::fromImage(image));
    }
}

ToastHost* hostFor(QWidget* context)
{
    ToastHost* host = ToastHost::forWidget(context);
    if (!host) {
        qDebug().noquote() << "No toast host to show a toast on";
    }
    return host;
}

std::optional<ToastAction> actionOf(const std::optional<QString>& label,
                                    const std::function<void()>& onPressed)
{
    // A label without a callback, or a callback without a label, gives no button. A label that is
    // present but empty still counts as given.
    if (!label || !onPressed) {
        return std::nullopt;
    }
    return ToastAction{*label, onPressed};
}
} // namespace

SnackbarDurations SnackbarController::durations()
{
    return durationSlot();
}

void SnackbarController::setDurations(SnackbarDurations durations)
{
    durationSlot() = durations;
}

void SnackbarController::setThumbnailLoader(ThumbnailLoader loader)
{
    loaderSlot() = std::move(loader);
}

void SnackbarController::dismissAll()
{
    QList<ToastHost*> hosts;
    // The hosts are gathered first and dismissed afterwards, so the search through the windows is
    // over before any toast is removed.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        hosts += window->findChildren<ToastHost*>();
    }
    // Adds the current instance when the search did not find it under a top-level widget; the
    // contains() test keeps it from being listed again.
    if (ToastHost* latest = ToastHost::instance(); latest && !hosts.contains(latest)) {
        hosts.append(latest);
    }
    for (ToastHost* host : std::as_const(hosts)) {
        host->dismissAll();
    }
}

void SnackbarController::showErrorSnackbar(QWidget* context, std::exception_ptr error,
                                           std::optional<QString> message)
{
    showErrorText(context, ErrorDisplayHelper::getErrorMessage(error), message);
}

void SnackbarController::showErrorSnackbar(QWidget* context, const std::exception& error,
                                           std::optional<QString> message)
{
    showErrorText(context, ErrorDisplayHelper::getErrorMessage(error), message);
}

void SnackbarController::showErrorSnackbar(QWidget* context, const QString& error,
                                           std::optional<QString> message)
{
    showErrorText(context, ErrorDisplayHelper::getErrorMessage(error), message);
}

void SnackbarController::showErrorSnackbar(QWidget* context, const char* error,
                                           std::optional<QString> message)
{
    // The bytes are read as UTF-8, so accented text must be passed in that encoding.
    showErrorText(context, ErrorDisplayHelper::getErrorMessage(QString::fromUtf8(error)), message);
}

void SnackbarController::showErrorText(QWidget* context, const QString& errorText,
                                       const std::optional<QString>& message)
{
    ToastHost* host = hostFor(context);
    if (!host) {
        return;
    }
    const QString shownText = errorText.trimmed();
    // Trimming is applied to the joined text, so only its outer ends are cleaned. With the title
    // "Erreur" and the text " Refus ", the toast shows "Refus" and the clipboard gets "Erreur", a
    // line feed and " Refus".
    const QString copyText =
        (message ? *message + QStringLiteral("\n") + errorText : errorText).trimmed();

    ToastOptions options;
    options.type = ToastType::Error;
    options.durationMs = durationSlot().errorMs;
    if (message) {
        options.title = *message;
    }
    options.description = shownText;
    // The click comes later, when the host may already be destroyed. The copy to the clipboard
    // happens either way; only the confirmation needs the host. Its duration is read at the click,
    // not when the toast was made.
    QPointer<ToastHost> guardedHost = host;
    options.onContentClicked = [guardedHost, copyText]() {
        QGuiApplication::clipboard()->setText(copyText, QClipboard::Clipboard);
        if (guardedHost) {
            guardedHost->showSnackBar(SnackbarController::kCopiedMessage,
                                      durationSlot().copiedConfirmationMs,
                                      ToastSnackBar::defaultBackground());
        }
    };
    host->showToast(std::move(options));
}

void SnackbarController::showMessageSnackbar(QWidget* context, const QString& text,
                                             const MessageSnackbarOptions& messageOptions)
{
    ToastHost* host = hostFor(context);
    if (!host) {
        return;
    }
    ToastOptions options;
    options.type = ToastType::Information;
    options.durationMs = durationSlot().messageMs;
    options.title = text;
    // Without a second line the description keeps its default from ToastOptions.
    if (messageOptions.subMessage) {
        options.description = *messageOptions.subMessage;
    }
    options.icon = messageOptions.icon;
    options.action = actionOf(messageOptions.actionLabel, messageOptions.onActionPressed);
    host->showToast(std::move(options));
}

void SnackbarController::showMessageSnackbarWithThumbnail(QWidget* context, const QString& title,
                                                          const QString& text,
                                                          const QString& thumbnailUrl,
                                                          std::optional<QString> actionLabel,
                                                          std::function<void()> onActionPressed)
{
    ToastHost* host = hostFor(context);
    if (!host) {
        return;
    }
    ToastOptions options;
    options.type = ToastType::Information;
    options.durationMs = durationSlot().messageMs;
    options.title = title;
    options.description = text;
    options.action = actionOf(actionLabel, onActionPressed);
    // Set before the toast is shown, so that it opens in the loading state and loadThumbnailInto()
    // later replaces that with the picture or the failed sign.
    options.thumbnailLoading = true;
    ToastWidget* toast = host->showToast(std::move(options));
    // The coroutine holds the toast through a QPointer because nothing waits for it and the toast
    // may close first. The address is taken by value, so it outlives this call.
    fireAndForget(loadThumbnailInto(QPointer<ToastWidget>(toast), thumbnailUrl));
}

} // namespace orvanta
