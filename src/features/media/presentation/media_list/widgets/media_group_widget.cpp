/*
 * Shows one day's pictures as a header over a grid of square tiles, and turns the mouse input of a
 * tile into a click, a drag or a menu. The tile handles the mouse itself, as its thumbnail and the
 * layer over it let mouse events through. A press records a position, a move far enough from it
 * starts a drag, and a release that follows no drag counts as a click. Selection lives in a shared
 * notifier: a click in selection mode goes there and comes back through the subscription, which
 * repaints the tile.
 */
#include "src/features/media/presentation/media_list/widgets/media_group_widget.h"

#include "platform/async/fire_and_forget.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/long_press.h"
#include "src/core/di/service_locator.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/media/presentation/controllers/media_controller.h"
#include "src/features/media/presentation/media_list/providers/media_selection_provider.h"
#include "src/features/media/presentation/utils/media_addresses.h"
#include "src/features/media/presentation/widgets/media_drag_data.h"
#include "src/features/media/presentation/widgets/media_image_error_widget.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace orvanta {

namespace {
const QLocale kFrench(QLocale::French, QLocale::France);

// What the tile stacks over its loaded picture: the veil when selected and the time bar.
class MediaTileOverlay : public QWidget {
public:
    // Takes a pointer to the tile's flag, not its value, so that a repaint is enough to show a
    // change of selection. The flag must outlive every paint of the overlay.
    MediaTileOverlay(QString time, const bool* selected, QWidget* parent)
        : QWidget(parent)
        , m_time(std::move(time))
        , m_selected(selected)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Clips to rounded corners of the tile's radius, otherwise the veil and the time bar would
        // fill the corners square.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), MediaWidget::kCornerRadiusPx,
                            MediaWidget::kCornerRadiusPx);
        painter.setClipPath(clip);
        if (*m_selected) {
            painter.fillRect(rect(), QColor(0x21, 0x96, 0xF3, 77));
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            const QPointF centre = QRectF(rect()).center();
            painter.drawEllipse(centre, 22, 22);
            QPen tick(QColor(0x21, 0x96, 0xF3), 4);
            tick.setCapStyle(Qt::RoundCap);
            painter.setPen(tick);
            painter.drawPolyline(QList<QPointF>{centre + QPointF(-10, 0), centre + QPointF(-3, 8),
                                                centre + QPointF(11, -8)});
        }
        QFont font = painter.font();
        font.setPixelSize(12);
        // The text is centred in the bar, so the 6 extra pixels leave 3 above and 3 below it.
        const int barHeight = QFontMetrics(font).height() + 6;
        const QRect bar(0, height() - barHeight, width(), barHeight);
        painter.fillRect(bar, QColor(0, 0, 0, 138));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(bar, Qt::AlignCenter, m_time);
    }

private:
    QString m_time;
    const bool* m_selected;
};
} // namespace

MediaWidget::MediaWidget(MediaEntity media, PatientEntity patient, MediaTapAction onTap,
                         QWidget* parent)
    : QWidget(parent)
    , m_media(std::move(media))
    , m_patient(std::move(patient))
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("MediaWidget"));
    setCursor(Qt::PointingHandCursor);
    const QString time = timeText(m_media.lastModifiedDate);
    // The address stays valid for the tile's life, as a widget is neither copied nor moved.
    const bool* selected = &m_selected;
    m_thumbnail = new MediaThumbnailWidget(
        currentThumbnailAddress(m_media, m_patient), this, MediaThumbnailWidget::Fit::Cover,
        kCornerRadiusPx, [time, selected](const QImage&, QWidget* parent) -> QWidget* {
            return new MediaTileOverlay(time, selected, parent);
        });
    // Without this the thumbnail would take the presses and the tile's own mouse handlers would
    // not see them first.
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_selection = StateSubscription(
        AppScope::instance().read(mediaSelectionNotifierProvider()),
        [this](const MediaSelectionState& state) {
            // Stored on each state change, even when this picture's own selection stays the same,
            // because clicks and the menu depend on the mode.
            m_selectionMode = state.isSelectionMode;
            const bool selected = state.isSelected(m_media);
            if (selected != m_selected) {
                m_selected = selected;
                m_thumbnail->update();
                // The search goes through all levels of children, so it reaches the overlay
                // however deep the thumbnail puts it.
                for (QWidget* child : m_thumbnail->findChildren<QWidget*>()) {
                    child->update();
                }
            }
        },
        true);
    // On a touch screen the menu comes with a long press.
    connect(new LongPress(this), &LongPress::longPressed, this, &MediaWidget::openContextMenu);
}

// The quoted h is literal text and HH is the zero-padded 24-hour clock: 17:30 gives "17h30". An
// invalid date gives an empty string.
QString MediaWidget::timeText(const QDateTime& date)
{
    return date.toString(QStringLiteral("HH'h'mm"));
}

void MediaWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_thumbnail->setGeometry(rect());
}

void MediaWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->position().toPoint();
        m_dragged = false;
    }
    QWidget::mousePressEvent(event);
}

// Starts a drag once the pointer is far enough from the press, counted as horizontal plus vertical
// distance. With a start distance of 10, a move of 6 across and 4 down is enough.
void MediaWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressPos || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - *m_pressPos).manhattanLength() <
            QApplication::startDragDistance()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Cleared before the drag runs, because exec processes events and a further move must not
    // start a second drag. The flag then keeps a release after the drag from counting as a click.
    m_pressPos.reset();
    m_dragged = true;
    startDrag();
}

// Scales the picture until it covers the square, then draws its middle part. At ratio 1 a 240 x
// 160 picture becomes 180 x 120 and loses 30 pixels on each side. A null picture leaves the plain
// grey square.
QPixmap MediaWidget::dragPicture(const QImage& picture, qreal devicePixelRatio)
{
    const int edge = qRound(kDragPictureEdgePx * devicePixelRatio);
    QPixmap pixmap(edge, edge);
    pixmap.fill(QColor(0xE0, 0xE0, 0xE0));
    if (!picture.isNull()) {
        const QImage cover =
            picture.scaled(edge, edge, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        QPainter painter(&pixmap);
        painter.drawImage(
            QPoint(0, 0), cover,
            QRect((cover.width() - edge) / 2, (cover.height() - edge) / 2, edge, edge));
    }
    // Set after the drawing, which counts in device pixels; set earlier, it would scale the
    // painter's coordinates as well.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

void MediaWidget::startDrag()
{
    QPointer<MediaWidget> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(new MediaDragData(m_media));
    drag->setPixmap(dragPicture(m_thumbnail->image(), devicePixelRatioF()));
    // The hot spot is in logical pixels, so it is not multiplied by the device pixel ratio.
    drag->setHotSpot(QPoint(kDragPictureEdgePx / 2, kDragPictureEdgePx / 2));
    // Runs until the drop; the tile may be gone by then (the list changed meanwhile).
    drag->exec(Qt::CopyAction);
    if (self) {
        self->m_pressPos.reset();
    }
}

void MediaWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Read and cleared in one step, so that no early return below leaves the flag set for the next
    // click.
    const bool dragged = std::exchange(m_dragged, false);
    m_pressPos.reset();
    // A release outside the tile cancels the click, as on a button.
    if (dragged || event->button() != Qt::LeftButton ||
        !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Tested before the failed state, so a picture that did not load can still be selected.
    if (m_selectionMode) {
        AppScope::instance().read(mediaSelectionNotifierProvider())->toggleMediaSelection(m_media);
        return;
    }
    // A picture that did not load shows its error tile, whose click tells why.
    if (m_thumbnail->state() == MediaThumbnailWidget::State::Failed) {
        if (auto* errorTile = m_thumbnail->findChild<MediaImageErrorWidget*>()) {
            errorTile->showDetails();
        }
        return;
    }
    // Calling an empty std::function would throw, so a tile without an action ignores the click.
    if (m_onTap) {
        m_onTap(m_media);
    }
}

void MediaWidget::contextMenuEvent(QContextMenuEvent* event)
{
    openContextMenu(event->globalPos());
}

// Shared by the right click and the long press; both give a global position, which popup expects.
void MediaWidget::openContextMenu(const QPoint& globalPos)
{
    if (m_selectionMode) {
        return;
    }
    QPointer<MediaWidget> self(this);
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu must free itself when it closes; otherwise menus would
    // pile up as children of the tile.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(QStringLiteral("Supprimer"));
    connect(remove, &QAction::triggered, this, [self]() {
        if (self) {
            self->deleteWithConfirmation();
        }
    });
    menu->popup(globalPos);
}

void MediaWidget::deleteWithConfirmation()
{
    // The lambda captures nothing and takes its data by value: parameters are copied into the
    // coroutine's frame, while captures would die with the lambda when this method returns, before
    // the coroutine has ended.
    auto run = [](QPointer<MediaWidget> self, MediaEntity media,
                  PatientEntity patient) -> QCoro::Task<> {
        std::shared_ptr<MediaController> controller = sl().get<MediaController>();
        // The window serves as context rather than the tile, which may disappear from the list
        // while the deletion is under way.
        QWidget* context = self ? self->window() : nullptr;
        if (!context) {
            co_return;
        }
        co_await controller->deleteMediaWithConfirmation(context, media, patient,
                                                         AppScope::instance());
    };
    fireAndForget(run(QPointer<MediaWidget>(this), m_media, m_patient));
}

MediaGroupWidget::MediaGroupWidget(MediaGroupModel group, PatientEntity patient,
                                   MediaTapAction onTap, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MediaGroupWidget"));
    m_header = new QLabel(headerText(group.date.date()), this);
    m_header->setObjectName(QStringLiteral("MediaGroupHeader"));
    m_header->setStyleSheet(QStringLiteral("color: #1B1B1F; font-size: 16px; font-weight: 600;"));
    for (const MediaEntity& media : group.medias) {
        m_tiles.append(new MediaWidget(media, patient, onTap, this));
    }
}

QString MediaGroupWidget::headerText(const QDate& day)
{
    return kFrench.toString(day, QStringLiteral("dddd dd MMMM yyyy"));
}

// The minimum of 1 keeps the divisions by the column count valid at widths under one step. A width
// of 300 gives 2 columns.
int MediaGroupWidget::columnsForWidth(int width)
{
    return std::max(1, width / kTileStepPx);
}

// Must use the same column and cell arithmetic as placeTiles, or the tiles would not fit the
// height. Five pictures at width 400 give 3 columns, 2 rows and cells of 128, so 40 + 256 + 8 =
// 304. With no pictures the header height remains.
int MediaGroupWidget::heightFor(int pictureCount, int width)
{
    const int columns = columnsForWidth(width);
    const int rows = (pictureCount + columns - 1) / columns;
    const int cell = (width - (columns - 1) * kGapPx) / columns;
    return kHeaderHeightPx + rows * cell + std::max(0, rows - 1) * kGapPx;
}

void MediaGroupWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTiles();
}

// Fills the rows from left to right in the order of the group. At width 400, tile 4 lands in row
// 1, column 1, at x 136 and y 176. Pixels lost by the integer division stay free at the right
// edge.
void MediaGroupWidget::placeTiles()
{
    m_header->setGeometry(0, 0, width(), kHeaderHeightPx);
    const int columns = columnsForWidth(width());
    const int cell = (width() - (columns - 1) * kGapPx) / columns;
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        m_tiles[i]->setGeometry(column * (cell + kGapPx), kHeaderHeightPx + row * (cell + kGapPx),
                                cell, cell);
    }
}

} // namespace orvanta
