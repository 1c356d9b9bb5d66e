/*
 * Reads the link strictly, hands it to a replacement opener or to the system, and reports a
 * refusal in a snack bar. The replacement sits in one static slot, so setting it affects each
 * later openLink() in the process.
 */
#include "src/features/access_gate/presentation/widgets/access_gate_link_opener.h"

#include "platform/widgets/toast_host.h"

#include <QDesktopServices>
#include <QPointer>
#include <QWidget>

namespace orvanta {

namespace {

AccessGateLinkOpener::UrlOpener& openerSlot()
{
    static AccessGateLinkOpener::UrlOpener opener;
    return opener;
}

bool openWithSystem(const QUrl& url)
{
    if (const AccessGateLinkOpener::UrlOpener& opener = openerSlot()) {
        return opener(url);
    }
    return QDesktopServices::openUrl(url);
}

} // namespace

QUrl AccessGateLinkOpener::parseLink(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) {
        return {};
    }
    const QString scheme = url.scheme();
    // Text without a scheme can still parse as a valid relative address; its empty scheme matches
    // neither name, so it is refused here.
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
        scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        return {};
    }
    return url;
}

bool AccessGateLinkOpener::openLink(QWidget* context, const QString& link)
{
    const QUrl url = parseLink(link);
    if (!url.isValid()) {
        return false;
    }
    // The widget may be destroyed while the opener runs, so it is checked again through the guard
    // afterwards.
    QPointer<QWidget> guard = context;
    const bool opened = openWithSystem(url);
    if (!opened && guard && guard->isVisible()) {
        if (ToastHost* host = ToastHost::forWidget(guard)) {
            host->showSnackBar(kFailurePrefix + link, kFailureSnackBarMs);
        }
    }
    // True means that the system was asked, even when it refused.
    return true;
}

void AccessGateLinkOpener::setUrlOpener(UrlOpener opener)
{
    openerSlot() = std::move(opener);
}

} // namespace orvanta
