/*
 * Takes picture files dropped onto a patient's list, imports them and reports the outcome, with a
 * painted target shown during the drag. The drag handlers look only for local files; the file type
 * is checked after the drop, when the paths are split into accepted and rejected ones. The import
 * is a coroutine that may outlive the zone, so it copies what it needs before it waits and
 * afterwards reports on the zone or, if that is gone, on the fallback context.
 */
#include "src/features/media/presentation/media_list/widgets/media_list_drop_zone.h"

#include "platform/async/fire_and_forget.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/media_import_result_helper.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/presentation/controllers/media_controller.h"
#include "src/features/media/presentation/dialogs/media_import_progress_dialog.h"
#include "src/features/media/presentation/media_list/providers/media_list_scroll_provider.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvanta {

namespace {
const QColor kMediumGrey = QColor::fromRgb(0x9E, 0x9E, 0x9E);
constexpr int kCardWidthPx = 420;
constexpr int kCardHeightPx = 240;
constexpr int kIconPx = 72;
} // namespace

// Takes over the child as its own and lets it fill the zone; a null child leaves the layout empty.
// The overlay stays out of the layout, so its size has to be set by hand when the zone resizes or
// a drag begins.
MediaListDropZone::MediaListDropZone(QWidget* child, PatientEntity patient, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_patient(std::move(patient))
{
    setObjectName(QStringLiteral("MediaListDropZone"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child) {
        m_child->setParent(this);
        layout->addWidget(m_child);
    }
    m_overlay = new MediaListDropOverlay(this);
    m_overlay->hide();
}

// Null data or data without URLs gives an empty list, which the drag handlers read as a refusal.
// In a mixed drag the web links are skipped and the local files kept.
QStringList MediaListDropZone::localFilePaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}

// Judges by the file name alone and never opens the file, so a JPEG picture without an extension
// is refused. "photo.JPG" passes, as the extension match ignores case.
bool MediaListDropZone::isJpegPath(const QString& path)
{
    static const QMimeDatabase database;
    const QMimeType type =
        database.mimeTypeForFile(QFileInfo(path).fileName(), QMimeDatabase::MatchExtension);
    return type.isValid() && type.name().toLower() == QLatin1String("image/jpeg");
}

MediaListDropZone::SortedPaths MediaListDropZone::sortPaths(const QStringList& paths)
{
    SortedPaths sorted;
    for (const QString& path : paths) {
        (isJpegPath(path) ? sorted.accepted : sorted.rejected).append(path);
    }
    return sorted;
}

// Raised each time so that the overlay covers the child, whatever was stacked above it before.
void MediaListDropZone::setDragging(bool dragging)
{
    m_dragging = dragging;
    if (dragging) {
        m_overlay->setGeometry(rect());
        m_overlay->raise();
        m_overlay->show();
    } else {
        m_overlay->hide();
    }
}

void MediaListDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    // Only files of this machine: texts, links and anything else are not taken.
    if (localFilePaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Accepting the enter event is what makes the later move and drop events arrive here. A PDF is
    // accepted at this point too and gets sorted out after the drop.
    event->acceptProposedAction();
    setDragging(true);
}

void MediaListDropZone::dragMoveEvent(QDragMoveEvent* event)
{
    if (localFilePaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void MediaListDropZone::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDragging(false);
    QWidget::dragLeaveEvent(event);
}

void MediaListDropZone::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the overlay has to be hidden here as well.
    setDragging(false);
    const QStringList paths = localFilePaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The paths are passed by value: the event and its data may be gone while the import still
    // runs.
    fireAndForget(handleDrop(paths));
}

void MediaListDropZone::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

// Ends in one of several ways: a toast when no JPEG is left, the result dialog when anything
// failed, or a toast and a scroll when all went well. Nothing is reported when the import gives no
// result or no widget is left to show it on.
QCoro::Task<> MediaListDropZone::handleDrop(QStringList paths)
{
    QPointer<MediaListDropZone> self(this);
    paths.removeAll(QString());
    if (paths.isEmpty()) {
        Q_EMIT dropHandled();
        co_return;
    }
    const SortedPaths sorted = sortPaths(paths);
    // With no JPEG among the files, one toast stands for all of them and the progress dialog does
    // not open.
    if (sorted.accepted.isEmpty()) {
        SnackbarController::showMessageSnackbar(this, kNothingValid);
        Q_EMIT dropHandled();
        co_return;
    }
    const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
    std::shared_ptr<MediaController> controller = sl().get<MediaController>();
    AppScope* scope = &AppScope::instance();
    // Copied before the wait, because the members cannot be read once the zone is destroyed.
    const PatientEntity patient = m_patient;
    const QStringList accepted = sorted.accepted;
    // Kept in a local: a lambda made inside the awaited expression would be destroyed twice.
    const MediaImportProgressDialog::Import import = [controller, accepted, patient, scope,
                                                      userId](auto progress) {
        return controller->importMediaFromFiles(accepted, progress, patient, *scope, userId);
    };
    // The first upload onto an empty list replaces the panel that holds this zone: the
    // outcome is then reported where the zone was.
    const QPointer<QWidget> reportContext = m_reportContext;
    const std::optional<MediaImportResult> result =
        co_await MediaImportProgressDialog::run(this, import);
    // From here on the members must not be used without a check of self. The fallback is a guarded
    // pointer too and may be null by now.
    QWidget* context = self ? static_cast<QWidget*>(self.data()) : reportContext.data();
    if (!context || !result) {
        co_return;
    }
    // Joins the files that failed to import with those refused before it. Three imported pictures
    // and one PDF thus open the dialog, with a success count of 3 and one failure, instead of the
    // toast.
    QList<MediaImportError> failures = result->errors;
    for (const QString& path : sorted.rejected) {
        failures.append({path, kUnsupportedType});
    }
    if (!failures.isEmpty()) {
        MediaImportResultHelper::showResultDialog(
            context, patient, *scope,
            MediaImportResult{result->successCount, result->lastMediaDate, failures});
    } else if (result->successCount > 0) {
        SnackbarController::showMessageSnackbar(context, QString::number(result->successCount) +
                                                             QStringLiteral(" médias importés."));
        // Hands the last picture's date to the list's scroll state for this patient. When there
        // are failures, the date goes to the result dialog instead.
        scope->read(mediaListScrollDateProvider(), patient)->setState(result->lastMediaDate);
    }
    if (self) {
        Q_EMIT self->dropHandled();
    }
}

MediaListDropOverlay::MediaListDropOverlay(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MediaListDropOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Centres the card and keeps at least 16 pixels free on each side in a small zone. A zone of 1000
// x 600 puts the full 420 x 240 card at (290, 180); a width of 300 narrows it to 268.
QRect MediaListDropOverlay::cardRect() const
{
    const int cardWidth = std::min(kCardWidthPx, width() - 32);
    const int cardHeight = std::min(kCardHeightPx, height() - 32);
    return QRect((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight);
}

void MediaListDropOverlay::paintDashedBorder(QPainter& painter, const QRectF& area)
{
    QPainterPath outline;
    // A stroke lies half on each side of its path, so moving the path in by 1.5 pixels keeps the
    // whole line inside the area.
    const qreal inset = kLineWidthPx / 2.0;
    outline.addRoundedRect(area.adjusted(inset, inset, -inset, -inset), kCornerRadiusPx,
                           kCornerRadiusPx);
    QPen pen(kMediumGrey, kLineWidthPx);
    // Round caps reach 1.5 pixels past both ends of a dash, so the visible gap is about 5 pixels,
    // not 8.
    pen.setCapStyle(Qt::RoundCap);
    // Dash lengths are in line widths: 15 px of dash, then 8 px of gap.
    pen.setDashPattern(
        {kDashLengthPx / kLineWidthPx, (kDashPeriodPx - kDashLengthPx) / kLineWidthPx});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

// Paints from back to front: tint, shadow, card, border, then icon and text.
void MediaListDropOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = AppThemeData::primary();
    tint.setAlphaF(0.08);
    painter.fillRect(rect(), tint);

    const QRect card = cardRect();
    // The raised card: a soft shadow under a white rounded card.
    for (int i = 6; i >= 1; --i) {
        QPainterPath shadow;
        // Each layer is larger than the next by a pixel on every side, and the radius grows with
        // it to keep the corners parallel. The faint layers add up near the card and thin out to
        // one at the rim; the shift of 3 makes the shadow fall downwards.
        shadow.addRoundedRect(QRectF(card).translated(0, 3).adjusted(-i, -i, i, i), 16 + i, 16 + i);
        painter.fillPath(shadow, QColor(0, 0, 0, 6));
    }
    QPainterPath body;
    body.addRoundedRect(card, 16, 16);
    painter.fillPath(body, Qt::white);

    const QRectF inner = QRectF(card).adjusted(20, 20, -20, -20);
    paintDashedBorder(painter, inner);
    const QPixmap icon = MaterialIcons::pixmap(QStringLiteral("add_photo_alternate"), kIconPx,
                                               AppThemeData::primary(), devicePixelRatioF());
    QFont font = painter.font();
    font.setPixelSize(24);
    font.setBold(true);
    const int textHeight = QFontMetrics(font).height();
    // Centres the icon, a gap of 12 and the text as one block. With a text height of 28 the block
    // is 112 high, so it starts 56 pixels above the centre.
    const int top = static_cast<int>(inner.center().y()) - (kIconPx + 12 + textHeight) / 2;
    painter.drawPixmap(QPoint(static_cast<int>(inner.center().x()) - kIconPx / 2, top), icon);
    painter.setFont(font);
    painter.setPen(AppThemeData::onSurface());
    painter.drawText(QRectF(inner.x(), top + kIconPx + 12, inner.width(), textHeight),
                     Qt::AlignCenter, MediaListDropZone::kDropText);
}

} // namespace orvanta
