/*
 * Asks before a picture is deleted and runs the handed-in deletion while the dialog stays open.
 * The constructor builds the widgets once; after that render() derives the buttons, the ring and
 * the error line from m_deleting and the error text. A click on the delete button starts
 * runDeletion(), which ends either by closing the dialog or by returning it to its idle look with
 * the failure text.
 */
#include "src/features/media/presentation/dialogs/delete_media_dialog.h"

#include "platform/async/fire_and_forget.h"
#include "src/core/di/service_locator.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/auth/presentation/widgets/progress_ring.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/media/presentation/utils/media_addresses.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace orvanta {

namespace {
constexpr int kThumbnailPx = 150;

} // namespace

DeleteMediaDialog::DeleteMediaDialog(QWidget* context, MediaEntity media, PatientEntity patient,
                                     DeleteAction action)
    : CardDialog(context, QStringLiteral("Suppression"))
    , m_media(std::move(media))
    , m_patient(std::move(patient))
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("DeleteMediaDialog"));
    setDismissible(false);
    addText(QStringLiteral("Êtes-vous sûr de vouloir supprimer cette image ?"));
    auto* thumbnail = new MediaThumbnailWidget(currentThumbnailAddress(m_media, m_patient), card(),
                                               MediaThumbnailWidget::Fit::Cover, 8);
    thumbnail->setFixedSize(kThumbnailPx, kThumbnailPx);
    contentLayout()->addWidget(thumbnail, 0, Qt::AlignHCenter);
    m_error = new QLabel(card());
    m_error->setObjectName(QStringLiteral("DeleteMediaError"));
    m_error->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    m_error->setWordWrap(true);
    m_error->hide();
    contentLayout()->addWidget(m_error);
    m_cancel = addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    setCancelButton(m_cancel);
    setDefaultButton(m_cancel);
    m_delete = addButton(QStringLiteral("Supprimer"), -1, ButtonStyle::Danger);
    auto* inside = new QHBoxLayout(m_delete);
    inside->setContentsMargins(0, 0, 0, 0);
    m_ring = new ProgressRing(16, 2, QColor(0xD3, 0x2F, 0x2F), m_delete);
    inside->addWidget(m_ring, 0, Qt::AlignCenter);
    // A click handler cannot await, so the task runs detached. render() disables the button before
    // the deletion starts, which keeps a second click from starting another one.
    connect(m_delete, &QPushButton::clicked, this, [this]() { fireAndForget(runDeletion()); });
    render();
}

QString DeleteMediaDialog::errorText() const
{
    return m_error->isVisible() || !m_error->text().isEmpty() ? m_error->text() : QString();
}

void DeleteMediaDialog::render()
{
    m_cancel->setEnabled(!m_deleting);
    m_delete->setEnabled(!m_deleting);
    // The ring lies in the button's own layout, on top of the label, so the label is emptied while
    // the ring shows.
    m_delete->setText(m_deleting ? QString() : QStringLiteral("Supprimer"));
    m_ring->setVisible(m_deleting);
    m_error->setVisible(!m_error->text().isEmpty());
}

QCoro::Task<> DeleteMediaDialog::runDeletion()
{
    // The dialog can be destroyed while the deletion is awaited; after that point members may be
    // touched only once this pointer has been checked.
    QPointer<DeleteMediaDialog> self(this);
    m_deleting = true;
    m_error->clear();
    render();
    bool failed = false;
    // Covers both a throw from the action itself and one from the task it returns.
    try {
        QCoro::Task<> deletion = m_action();
        co_await deletion;
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    if (!failed) {
        done(QDialog::Accepted);
        co_return;
    }
    m_deleting = false;
    m_error->setText(kFailureText);
    render();
}

} // namespace orvanta
