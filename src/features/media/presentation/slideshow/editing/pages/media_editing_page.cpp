/*
 * Fetches one picture's raw bytes and swaps the page's content as the fetch goes on: a progress
 * ring, then the editor, or an error text when the fetch fails. The constructor starts loadImage()
 * without waiting for it, and m_loading and m_bytes tell showContent() which of the three to
 * build. closeRouteOf() is also used by the editor page inside, which closes the same route with
 * true after a save.
 */
#include "src/features/media/presentation/slideshow/editing/pages/media_editing_page.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/navigator.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/auth/presentation/widgets/progress_ring.h"
#include "src/features/media/presentation/slideshow/editing/pages/slideshow_image_edit_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

MediaEditingPage::MediaEditingPage(MediaEntity media, PatientEntity patient, QWidget* parent)
    : QWidget(parent)
    , m_media(std::move(media))
    , m_patient(std::move(patient))
{
    setObjectName(QStringLiteral("MediaEditingPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#MediaEditingPage { background: black; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The ring goes up before the fetch starts. The layout must exist by now, because
    // showContent() adds its widget to it.
    showContent();
    fireAndForget(loadImage());
}

void MediaEditingPage::closeRouteOf(QWidget* widget, const QVariant& result)
{
    QWidget* page = widget;
    // Climbs until the parent is a Navigator. Called with the editor page, it takes one step up
    // and stops at the MediaEditingPage; a widget outside a navigator ends with null and nothing
    // happens.
    while (page && !qobject_cast<Navigator*>(page->parentWidget())) {
        page = page->parentWidget();
    }
    if (!page) {
        return;
    }
    auto* navigator = qobject_cast<Navigator*>(page->parentWidget());
    // A page covered by another one is left open, so the pop cannot hit the page above it.
    if (navigator->currentPage() == page) {
        navigator->pop(result);
    }
}

QCoro::Task<> MediaEditingPage::loadImage()
{
    // The page can be destroyed while the fetch is suspended; self then turns null and no member
    // may be touched.
    QPointer<MediaEditingPage> self(this);
    std::exception_ptr failure;
    QByteArray bytes;
    try {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        const std::shared_ptr<IApiServerRepository> repository = sl().get<IApiServerRepository>();
        QCoro::Task<QByteArray> fetching = repository->getRaw(m_media.id, m_patient.id, userId);
        bytes = co_await std::move(fetching);
    } catch (...) {
        // The exception is only stored here, so that the check of self comes before the error
        // handling, which uses the page.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    m_loading = false;
    if (failure) {
        // m_bytes is still empty, so this call replaces the ring with the error text before the
        // toast appears and the route closes.
        showContent();
        SnackbarController::showErrorSnackbar(this, failure);
        closeRouteOf(this);
        co_return;
    }
    m_bytes = bytes;
    showContent();
}

void MediaEditingPage::showContent()
{
    // deleteLater() removes the old widget only when the event loop runs again, so it is hidden at
    // once to keep it from showing beside the new one.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    QWidget* next = nullptr;
    if (m_loading || !m_bytes) {
        next = new QWidget(this);
        auto* column = new QVBoxLayout(next);
        column->addStretch(1);
        if (m_loading) {
            column->addWidget(new ProgressRing(36, 4, Qt::white, next), 0, Qt::AlignCenter);
        } else {
            auto* text = new QLabel(QStringLiteral("Erreur lors du chargement de l'image"), next);
            text->setObjectName(QStringLiteral("MediaEditingErrorText"));
            text->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
            text->setAlignment(Qt::AlignCenter);
            column->addWidget(text, 0, Qt::AlignCenter);
        }
        column->addStretch(1);
    } else {
        // The editor gets its own QByteArray, so pictureBytes() still returns the fetched picture
        // afterwards.
        m_editPage = new SlideshowImageEditPage(*m_bytes, m_media, m_patient, this);
        next = m_editPage;
    }
    m_content = next;
    layout()->addWidget(next);
    next->show();
}

} // namespace orvanta
