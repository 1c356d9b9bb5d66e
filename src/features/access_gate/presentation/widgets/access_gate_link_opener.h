#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace orvanta {

// Opens the action link of an access gate page in the default browser: only "http" and "https"
// addresses; anything else does nothing.
class AccessGateLinkOpener {
public:
    static constexpr int kFailureSnackBarMs = 4000;
    static inline const QString kFailurePrefix = QStringLiteral("Impossible d’ouvrir le lien : ");

    // Asks the system to open an address; false when it could not.
    using UrlOpener = std::function<bool(const QUrl& url)>;

    // The trimmed link read as an address when its scheme is "http" or "https", else an
    // invalid address.
    static QUrl parseLink(const QString& link);

    // Opens link. When the system cannot open it and context is still shown, a snack bar says so
    // with the link as it was passed. False when nothing was asked of the system.
    static bool openLink(QWidget* context, const QString& link);

    // Replaces how addresses are opened (an empty opener restores the system's).
    static void setUrlOpener(UrlOpener opener);
};

} // namespace orvanta
