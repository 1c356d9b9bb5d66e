/*
 * Shows the pictures of the comparison set in rows of two and hands the page out as a PNG to the
 * clipboard or a file. The page subscribes to the set and builds its image widgets anew when the
 * set is delivered. Copy and export share one capture step, which hides the controls, waits, takes
 * the picture and brings the controls back. The dialog around the page holds it on its own
 * navigator and fades it in and out. The page can be closed during any wait, so its coroutines
 * test a QPointer before they touch it again.
 */
#include "src/features/media/presentation/comparison/pages/media_comparison_page.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/back_action.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/elided_label.h"
#include "platform/widgets/material_icons.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/media/presentation/comparison/providers/media_comparison_provider.h"
#include "src/features/media/presentation/comparison/services/comparison_export_service.h"
#include "src/features/media/presentation/comparison/widgets/comparison_image_widget.h"

#include <QCoroTimer>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <stdexcept>

namespace orvanta {

namespace {
// The button shows only an icon, so the tooltip also serves as its accessible name. The 20 px
// radius is half the fixed 40 px side and makes the hover background a circle.
QToolButton* barButton(QWidget* parent, const char* name, const QString& icon,
                       const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(MaterialIcons::icon(icon, 22, Qt::white));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 20px; background: transparent; }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 40); }"));
    return button;
}

// The picture addresses of the page's patient, with the user id of this build.
struct Addresses {
    QString thumbnail;
    QString preview;
};

// Any failure, even of the second address alone, gives two empty strings. The caller still creates
// the image widget, so the picture keeps its place in the grid.
Addresses addressesOf(const MediaEntity& media, const PatientEntity& patient)
{
    try {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        const auto urls = sl().get<GetMediaUrlUseCase>();
        return {urls->getThumbnailUrl(media, patient.id, userId),
                urls->getPreviewUrl(media, patient.id, userId)};
    } catch (...) {
        return {};
    }
}
} // namespace

MediaComparisonPage::MediaComparisonPage(PatientEntity patient, QWidget* parent)
    : QWidget(parent)
    , m_patient(std::move(patient))
{
    setObjectName(QStringLiteral("MediaComparisonPage"));
    // A subclass of plain QWidget does not paint its style sheet background without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#MediaComparisonPage { background: black; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ComparisonNameBar"));
    bar->setFixedHeight(kNameBarHeightPx);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 8, 0);
    barRow->setSpacing(4);
    m_name = new ElidedLabel(m_patient.fullName(), bar);
    m_name->setObjectName(QStringLiteral("ComparisonPatientName"));
    m_name->setTextColor(Qt::white);
    QFont nameFont = m_name->font();
    nameFont.setPixelSize(20);
    m_name->setFont(nameFont);
    barRow->addWidget(m_name, 1);
    m_copy = barButton(bar, "ComparisonCopyButton", QStringLiteral("content_copy"),
                       QStringLiteral("Copier"));
    m_export = barButton(bar, "ComparisonExportButton", QStringLiteral("file_download"),
                         QStringLiteral("Exporter"));
    m_close =
        barButton(bar, "ComparisonCloseButton", QStringLiteral("close"), QStringLiteral("Fermer"));
    barRow->addWidget(m_copy);
    barRow->addWidget(m_export);
    barRow->addWidget(m_close);
    // The page's way back: Escape, the mouse's back button and Alt+Left close it.
    markAsBackAction(m_close);
    column->addWidget(bar);

    m_pictures = new QWidget(this);
    m_pictures->setObjectName(QStringLiteral("ComparisonPictures"));
    m_rows = new QVBoxLayout(m_pictures);
    m_rows->setContentsMargins(kGapPx, 0, kGapPx, 0);
    m_rows->setSpacing(kGapPx);
    column->addWidget(m_pictures, 1);

    auto* strip = new QLabel(this);
    strip->setObjectName(QStringLiteral("ComparisonLogoStrip"));
    strip->setFixedHeight(kLogoStripHeightPx);
    strip->setAlignment(Qt::AlignCenter);
    // The logo is scaled in device pixels and then marked with the ratio: at a ratio of 2 it is 40
    // pixels high and still takes 20 px on the page, which keeps it sharp.
    const qreal ratio = devicePixelRatioF();
    QPixmap logo(kLogoResource);
    // Without the logo the strip stays, empty and at the same height, so the layout does not
    // change.
    if (!logo.isNull()) {
        logo = logo.scaledToHeight(qRound(kLogoHeightPx * ratio), Qt::SmoothTransformation);
        logo.setDevicePixelRatio(ratio);
        strip->setPixmap(logo);
    }
    column->addWidget(strip);

    connect(m_copy, &QToolButton::clicked, this, [this]() { fireAndForget(copyToClipboard()); });
    connect(m_export, &QToolButton::clicked, this, [this]() { fireAndForget(exportToFile()); });
    connect(m_close, &QToolButton::clicked, this, &MediaComparisonPage::closeRequested);

    // Subscribed last, because the callback runs rebuild, which needs m_rows and m_pictures.
    m_set = StateSubscription(
        AppScope::instance().read(mediaComparisonProvider()),
        [this](const QList<MediaEntity>& medias) { rebuild(medias); }, true);
}

// Counts down by two: 5 passes through 5, 3 and 1 and so appends 2, 2 and 1. A count of zero or
// less gives no rows.
QList<int> MediaComparisonPage::rowSizes(int count)
{
    QList<int> rows;
    for (int left = std::max(0, count); left > 0; left -= 2) {
        rows.append(std::min(2, left));
    }
    return rows;
}

void MediaComparisonPage::rebuild(const QList<MediaEntity>& medias)
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->layout();
        delete item;
    }
    // deleteLater keeps the old widgets alive until the event loop runs again, so they are hidden
    // at once and do not show among the new ones. Whatever state they held is lost with them.
    for (ComparisonImageWidget* image : std::as_const(m_images)) {
        image->hide();
        image->deleteLater();
    }
    m_images.clear();
    // Runs on across the rows. The row sizes add up to the number of medias, so it stays within
    // the list.
    int next = 0;
    for (const int inRow : rowSizes(static_cast<int>(medias.size()))) {
        auto* row = new QHBoxLayout();
        row->setSpacing(kGapPx);
        for (int i = 0; i < inRow; ++i, ++next) {
            const Addresses addresses = addressesOf(medias[next], m_patient);
            // Takes the present capture state, so that pictures built while a capture is waiting
            // also come without controls.
            auto* image = new ComparisonImageWidget(addresses.thumbnail, addresses.preview,
                                                    m_capturing, m_pictures);
            m_images.append(image);
            row->addWidget(image, 1);
        }
        // Rows share the height equally and pictures share the width of their row, so a single
        // picture in the last row gets the full width.
        m_rows->addLayout(row, 1);
    }
}

// The one place that switches between the normal and the capture look. Hidden buttons give up
// their room in the bar, and the name is centred in the wider space.
void MediaComparisonPage::setCapturing(bool capturing)
{
    m_capturing = capturing;
    m_copy->setVisible(!capturing);
    m_export->setVisible(!capturing);
    m_close->setVisible(!capturing);
    m_name->setAlignment((capturing ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    for (ComparisonImageWidget* image : std::as_const(m_images)) {
        image->setHideControls(capturing);
    }
    update();
    Q_EMIT capturingChanged(capturing);
}

// Each call must leave the page in its normal look, whether the capture works or throws; both
// callers rely on it and on the exception that follows a failure.
QCoro::Task<QByteArray> MediaComparisonPage::prepareAndCapture()
{
    QPointer<MediaComparisonPage> self(this);
    setCapturing(true);
    QByteArray bytes;
    // The failure is kept instead of leaving at once, so that the controls return first; it is
    // thrown again below.
    std::exception_ptr failure;
    try {
        // Waits in the event loop, which lets the new layout and the repaint happen before the
        // capture.
        co_await QCoro::sleepFor(std::chrono::milliseconds(kCaptureWaitMs));
        // Goes through the same path as a failed capture. The callers then find the page gone and
        // end without a message.
        if (!self) {
            throw std::runtime_error("the comparison page was closed during the capture");
        }
        const auto service = sl().get<ComparisonExportService>();
        bytes = service->capturePng(self);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->setCapturing(false);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return bytes;
}

// Captures first and then saves. A failure shows an error and a successful save a confirmation;
// when saveToFile answers false, the user sees no message.
QCoro::Task<> MediaComparisonPage::exportToFile()
{
    QPointer<MediaComparisonPage> self(this);
    // Worked out before the first wait, while the page and its patient still exist.
    const QString proposed = ComparisonExportService::proposedFileName(m_patient);
    bool written = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<QByteArray> capturing = prepareAndCapture();
        const QByteArray bytes = co_await std::move(capturing);
        // The save needs the page as its parent argument, so nothing is written if the page has
        // gone since the capture.
        if (self) {
            const auto service = sl().get<ComparisonExportService>();
            QCoro::Task<bool> saving = service->saveToFile(self, bytes, proposed);
            written = co_await std::move(saving);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // With the page gone there is nowhere to show a message, so even a failure is dropped here.
    if (!self) {
        co_return;
    }
    if (failure) {
        SnackbarController::showErrorSnackbar(self, failure);
    } else if (written) {
        SnackbarController::showMessageSnackbar(self, kExportedMessage);
    }
}

// After the capture the copy needs only the bytes. A page closed during the copy therefore does
// not stop it, while a page closed during the capture wait makes prepareAndCapture throw and
// nothing is copied.
QCoro::Task<> MediaComparisonPage::copyToClipboard()
{
    QPointer<MediaComparisonPage> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<QByteArray> capturing = prepareAndCapture();
        const QByteArray bytes = co_await std::move(capturing);
        QCoro::Task<> copying = sl().get<ComparisonExportService>()->copyToClipboard(bytes);
        co_await std::move(copying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        SnackbarController::showErrorSnackbar(self, failure);
    } else {
        SnackbarController::showMessageSnackbar(self, kCopiedMessage);
    }
}

// Completes at once, without showing anything, when there is no context. Otherwise it waits for
// the dialog's end, which the page's close button brings about through closeAnimated.
QCoro::Task<> MediaComparisonPage::open(QWidget* context, PatientEntity patient)
{
    QWidget* host = context ? context->window() : nullptr;
    if (!host) {
        co_return;
    }
    QPointer<QDialog> dialog = new MediaComparisonDialog(std::move(patient), host);
    QCoro::Task<int> showing = ScrimDialog::openAndAwait(dialog);
    co_await std::move(showing);
}

MediaComparisonDialog::MediaComparisonDialog(PatientEntity patient, QWidget* host)
    : ScrimDialog(host)
{
    setObjectName(QStringLiteral("MediaComparisonDialog"));
    setDismissible(false);
    m_navigator = new Navigator(card());
    m_navigator->setObjectName(QStringLiteral("ComparisonNavigator"));
    auto* layout = new QVBoxLayout(card());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    m_page = new MediaComparisonPage(std::move(patient), m_navigator);
    // The root page lives as long as the navigator: nobody awaits its end.
    (void)m_navigator->push(m_page, RouteTransition::Plain);
    QPointer<MediaComparisonDialog> self(this);
    // Leads to the fade and not straight to accept(), so the wait in open ends only after the page
    // has faded out.
    connect(m_page, &MediaComparisonPage::closeRequested, this, [self]() {
        if (self) {
            self->closeAnimated();
        }
    });
}

void MediaComparisonDialog::resizeEvent(QResizeEvent* event)
{
    ScrimDialog::resizeEvent(event);
    // Set after the base class has run, so that the full size wins over any geometry given to the
    // card there.
    card()->setGeometry(rect());
}

void MediaComparisonDialog::showEvent(QShowEvent* event)
{
    ScrimDialog::showEvent(event);
    card()->setGeometry(rect());
    // Starts from invisible at each show; the empty function means that nothing follows the fade.
    fade(0.0, 1.0, {});
}

// The flag makes further close requests during the fade do nothing, so accept() is called once.
void MediaComparisonDialog::closeAnimated()
{
    if (m_closing) {
        return;
    }
    m_closing = true;
    QPointer<MediaComparisonDialog> self(this);
    fade(1.0, 0.0, [self]() {
        if (self) {
            self->accept();
        }
    });
}

// Each fade gets a new effect and a new animation. A widget has just one graphics effect, and
// setting another deletes the one before.
void MediaComparisonDialog::fade(qreal from, qreal to, std::function<void()> done)
{
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(from);
    setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(kTransitionMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    QPointer<MediaComparisonDialog> self(this);
    // Becomes null when a later fade replaces the effect. Closing during the fade-in thus leaves
    // the new fade-out effect alone when the older animation ends.
    QPointer<QGraphicsOpacityEffect> mine = effect;
    connect(animation, &QPropertyAnimation::finished, this,
            [self, mine, to, done = std::move(done)]() {
                // Fully shown: drawn without the effect, so capturing and painting stay direct. A
                // fade-out that replaced this effect keeps its own.
                if (self && mine && to >= 1.0 && self->graphicsEffect() == mine) {
                    self->setGraphicsEffect(nullptr);
                }
                // Calling an empty std::function throws, and the fade-in passes one.
                if (done) {
                    done();
                }
            });
    // The animation deletes itself when it ends, so repeated fades do not pile up under the
    // dialog.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace orvanta
