#pragma once

#include <QCoroTask>
#include <QIcon>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace orvanta {

// How long each kind of toast stays.
struct SnackbarDurations {
    int errorMs = 5000;
    int messageMs = 4000;
    int copiedConfirmationMs = 1000;
};

struct MessageSnackbarOptions {
    std::optional<QString> subMessage;
    // Replaces the information sign when not null.
    QIcon icon;
    // The action button is shown only when both are given.
    std::optional<QString> actionLabel;
    std::function<void()> onActionPressed;
};

// The notifications that every screen shows over the main window. Stateless: each call hands
// one toast to the window's toast host and returns; a toast stays while pages change. Callers
// pass one of their widgets, while it is shown.
class SnackbarController {
public:
    static inline const QString kCopiedMessage = QStringLiteral("Message copié");

    // An error toast with the French text of the failure, optionally under a title. A click
    // on its text copies it (title, line feed, text; trimmed) and confirms with a short note.
    // Closes only on its close button or after its duration.
    static void showErrorSnackbar(QWidget* context, std::exception_ptr error,
                                  std::optional<QString> message = std::nullopt);
    static void showErrorSnackbar(QWidget* context, const std::exception& error,
                                  std::optional<QString> message = std::nullopt);
    static void showErrorSnackbar(QWidget* context, const QString& error,
                                  std::optional<QString> message = std::nullopt);
    static void showErrorSnackbar(QWidget* context, const char* error,
                                  std::optional<QString> message = std::nullopt);

    // An information toast: the text in bold, an optional smaller second line, an optional
    // icon and an optional action.
    static void showMessageSnackbar(QWidget* context, const QString& text,
                                    const MessageSnackbarOptions& options = {});

    // An information toast with the picture's thumbnail (loaded from its address) in place of
    // the sign: the title over the text, and the optional action.
    static void showMessageSnackbarWithThumbnail(QWidget* context, const QString& title,
                                                 const QString& text, const QString& thumbnailUrl,
                                                 std::optional<QString> actionLabel = std::nullopt,
                                                 std::function<void()> onActionPressed = {});

    // Removes at once every toast and note of every window, so that nothing shown for one user
    // stays, or can still be acted on, after that user has signed out.
    static void dismissAll();

    // Fetches a thumbnail's encoded bytes; throws when it cannot.
    using ThumbnailLoader = std::function<QCoro::Task<QByteArray>(QString address)>;
    // Replaces how thumbnails are fetched (an empty loader restores the network image cache).
    static void setThumbnailLoader(ThumbnailLoader loader);

    static SnackbarDurations durations();
    static void setDurations(SnackbarDurations durations);

private:
    static void showErrorText(QWidget* context, const QString& errorText,
                              const std::optional<QString>& message);
};

} // namespace orvanta
