/*
 * Empties the image cache after the user has confirmed, and reports the outcome in a snack bar. A
 * click starts clearWithConfirmation(), which waits for the dialog, switches the button to its
 * busy look through setBusy(), clears the files and then the memory, and switches back. Since the
 * card can disappear during either wait, it is tested after both.
 */
#include "src/features/settings/presentation/widgets/clear_cached_network_images_card.h"

#include "platform/async/fire_and_forget.h"
#include "platform/image/network_image_cache.h"
#include "platform/widgets/card_dialog.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/toast_host.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/auth/presentation/widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace orvanta {

ClearCachedNetworkImagesCard::ClearCachedNetworkImagesCard(QWidget* parent)
    : SettingsCard(QStringLiteral("cleaning_services"), QStringLiteral("Cache images"),
                   QStringLiteral(
                       "Supprimer tout le cache des images pour forcer un nouveau téléchargement."),
                   parent)
{
    setObjectName(QStringLiteral("ClearCachedNetworkImagesCard"));
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("ClearImageCacheButton"));
    m_button->setProperty("primary", true);
    m_button->setMinimumHeight(40);
    // The ring stands where the icon is while the cache is being emptied.
    auto* buttonLayout = new QHBoxLayout(m_button);
    buttonLayout->setContentsMargins(16, 0, 0, 0);
    // A child of the button, so it is drawn on top of it; the left margin of 16 px and the stretch
    // keep it at the left edge.
    m_ring = new ProgressRing(16, 2, Qt::white, m_button);
    buttonLayout->addWidget(m_ring, 0, Qt::AlignLeft | Qt::AlignVCenter);
    buttonLayout->addStretch(1);
    connect(m_button, &QPushButton::clicked, this,
            [this]() { fireAndForget(clearWithConfirmation()); });
    contentLayout()->addWidget(m_button);
    // Gives the button its first text and icon and hides the ring, so it needs both widgets to
    // exist.
    setBusy(false);
}

// The one place that changes the busy look: flag, text, icon and ring move together, and the
// disabled button takes no second click.
void ClearCachedNetworkImagesCard::setBusy(bool busy)
{
    m_busy = busy;
    m_button->setEnabled(!busy);
    m_button->setText(busy ? QStringLiteral("Suppression...")
                           : QStringLiteral("Supprimer le cache"));
    m_button->setIcon(
        busy ? QIcon() : MaterialIcons::icon(QStringLiteral("cleaning_services"), 18, Qt::white));
    m_ring->setVisible(busy);
}

QCoro::Task<> ClearCachedNetworkImagesCard::clearWithConfirmation()
{
    QPointer<ClearCachedNetworkImagesCard> self(this);
    auto* dialog = new CardDialog(this, kDialogTitle);
    dialog->setObjectName(QStringLiteral("ClearImageCacheDialog"));
    dialog->addText(QStringLiteral("Cela supprimera toutes les images mises en cache par "
                                   "l’application. Elles seront téléchargées de nouveau si "
                                   "nécessaire."));
    // Cancelling is the default, so pressing Enter in the dialog deletes nothing.
    dialog->setDefaultButton(dialog->addButton(QStringLiteral("Annuler"), QDialog::Rejected));
    dialog->addButton(QStringLiteral("Supprimer"), QDialog::Accepted,
                      CardDialog::ButtonStyle::Filled);
    const int answer = co_await dialog->showAndWait();
    if (!self) {
        co_return;
    }
    if (answer != QDialog::Accepted) {
        // A refusal also ends the press, so it is announced like a completed run.
        Q_EMIT finished();
        co_return;
    }
    setBusy(true);
    // Kept beyond the catch block so that success and failure share the same ending below.
    std::exception_ptr failure;
    try {
        NetworkImageCache* cache = NetworkImageCache::instance();
        co_await cache->emptyCache();
        // Reached only if emptying the files did not throw; after a failure the decoded pictures
        // stay in memory.
        cache->clearMemory();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Without a host for this widget there is no message, but the button is still released below.
    if (ToastHost* host = ToastHost::forWidget(this)) {
        if (failure) {
            host->showSnackBar(QStringLiteral("Impossible de supprimer le cache: ") +
                                   describeException(failure),
                               kSnackBarDurationMs, AppThemeData::error());
        } else {
            host->showSnackBar(QStringLiteral("Cache des images supprimé."), kSnackBarDurationMs);
        }
    }
    setBusy(false);
    Q_EMIT finished();
}

} // namespace orvanta
