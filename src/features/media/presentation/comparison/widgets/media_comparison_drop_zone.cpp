/*
 * Lets the user gather pictures by dropping them, and start or reset the comparison. Data goes one
 * way: drops, the remove buttons and the reset button change only the shared
 * MediaComparisonNotifier, and the subscription to it calls rebuild, which makes all slots anew
 * from the list. The static functions work out the slots and the height from the number of
 * pictures alone. m_builtCount, left by the last rebuild, tells the drag handlers whether there is
 * still room.
 */
#include "src/features/media/presentation/comparison/widgets/media_comparison_drop_zone.h"

#include "platform/async/fire_and_forget.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/material_icons.h"
#include "src/core/di/service_locator.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/media/presentation/comparison/pages/media_comparison_page.h"
#include "src/features/media/presentation/comparison/providers/media_comparison_provider.h"
#include "src/features/media/presentation/utils/media_addresses.h"
#include "src/features/media/presentation/widgets/media_drag_data.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"

#include <QDragEnterEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {
constexpr int kRowHeightPx = 78;
// The same as a box with one row, 78 + 10 = 88, so the box keeps its height when it goes from
// empty to a single row.
constexpr int kEmptyHeightPx = 88;
constexpr int kBoxPaddingPx = 10;
constexpr int kCornerRadiusPx = 8;
constexpr int kRemoveButtonPx = 22;

QWidget* numberedSlot(int number, QWidget* parent)
{
    auto* slot = new QLabel(QString::number(number), parent);
    slot->setObjectName(QStringLiteral("ComparisonNumberedSlot"));
    slot->setFixedSize(MediaComparisonDropZone::kSlotEdgePx, MediaComparisonDropZone::kSlotEdgePx);
    slot->setAlignment(Qt::AlignCenter);
    slot->setStyleSheet(
        QStringLiteral("QLabel { background: #EEEEEE; border: 1px solid #BDBDBD; border-radius: "
                       "%1px; color: #9E9E9E; font-size: 28px; font-weight: bold; }")
            .arg(kCornerRadiusPx));
    return slot;
}
} // namespace

MediaComparisonDropZone::MediaComparisonDropZone(PatientEntity patient, QWidget* parent)
    : QWidget(parent)
    , m_patient(std::move(patient))
{
    setObjectName(QStringLiteral("MediaComparisonDropZone"));
    // Without this, Qt delivers no drag or drop events to the widget.
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);

    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("ComparisonDropBox"));
    // Selected by object name, because a plain QFrame rule would also put the border on the labels
    // inside, QLabel being a QFrame.
    m_box->setStyleSheet(QStringLiteral("QFrame#ComparisonDropBox { border: 1px solid #BDBDBD; "
                                        "border-radius: %1px; background: transparent; }")
                             .arg(kCornerRadiusPx));
    auto* boxLayout = new QVBoxLayout(m_box);
    // Half the padding on each side: 5 above and 5 below make the 10 that boxHeight adds to the
    // rows.
    boxLayout->setContentsMargins(kBoxPaddingPx / 2, kBoxPaddingPx / 2, kBoxPaddingPx / 2,
                                  kBoxPaddingPx / 2);
    m_hint = new QLabel(kHint, m_box);
    m_hint->setObjectName(QStringLiteral("ComparisonDropHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 13px; border: none;"));
    boxLayout->addWidget(m_hint);
    m_grid = new QWidget(m_box);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setHorizontalSpacing(kSlotGapPx);
    m_gridLayout->setVerticalSpacing(kSlotGapPx);
    m_gridLayout->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(m_grid);
    column->addWidget(m_box);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_compare = new QPushButton(QStringLiteral("Comparer"), this);
    m_compare->setObjectName(QStringLiteral("ComparisonCompareButton"));
    m_compare->setProperty("primary", true);
    m_compare->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_compare);
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    m_reset->setObjectName(QStringLiteral("ComparisonResetButton"));
    m_reset->setFlat(true);
    m_reset->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_set = AppScope::instance().read(mediaComparisonProvider());
    // Only the set is changed; the slots follow through the subscription below.
    connect(m_reset, &QPushButton::clicked, this, [this]() { m_set->clear(); });
    connect(m_compare, &QPushButton::clicked, this,
            [this]() { fireAndForget(MediaComparisonPage::open(this, m_patient)); });
    // Comes last because rebuild uses the box, hint, grid and buttons created above.
    m_subscription = StateSubscription(
        m_set, [this](const QList<MediaEntity>& medias) { rebuild(medias); }, true);
}

int MediaComparisonDropZone::slotCount(int count)
{
    // One slot more than there are pictures, as the place for the next one, until the set is full:
    // 2 pictures give 3 slots, 5 give 6, and 6 also give 6.
    return count < MediaComparisonNotifier::kMaxCount ? count + 1
                                                      : MediaComparisonNotifier::kMaxCount;
}

int MediaComparisonDropZone::rowCount(int count)
{
    // Never more than two rows, so kSlotsPerRow must be at least half of kMaxCount for the slots
    // to fit.
    return slotCount(count) <= kSlotsPerRow ? 1 : 2;
}

int MediaComparisonDropZone::boxHeight(int count)
{
    // Two rows give 78 * 2 + 10 = 166.
    return count == 0 ? kEmptyHeightPx : kRowHeightPx * rowCount(count) + kBoxPaddingPx;
}

MediaComparisonDropZone::SlotKind MediaComparisonDropZone::slotKind(int slot, int count)
{
    if (slot < count) {
        return SlotKind::Picture;
    }
    // With 2 pictures, slots 0 and 1 are pictures and slot 2 is numbered. With none, slot 0 is
    // Empty, as the hint stands in for it; with 6, no slot is left to number.
    if (slot == count && slot > 0 && slot < MediaComparisonNotifier::kMaxCount) {
        return SlotKind::Numbered;
    }
    return SlotKind::Empty;
}

void MediaComparisonDropZone::rebuild(const QList<MediaEntity>& medias)
{
    for (QWidget* slot : std::as_const(m_slots)) {
        m_gridLayout->removeWidget(slot);
        // Hidden at once because deletion waits for the event loop. It is put off since the
        // rebuild may come from a click on a remove button that sits inside one of these slots.
        slot->hide();
        slot->deleteLater();
    }
    m_slots.clear();
    const int count = static_cast<int>(medias.size());
    // Kept for accepts, which is asked repeatedly during a drag.
    m_builtCount = count;
    m_box->setFixedHeight(boxHeight(count));
    m_hint->setVisible(count == 0);
    m_grid->setVisible(count > 0);
    // A comparison takes at least two pictures.
    m_compare->setEnabled(count >= 2);
    m_reset->setVisible(count > 0);
    if (count == 0) {
        return;
    }
    for (int i = 0; i < slotCount(count); ++i) {
        QWidget* slot = nullptr;
        const SlotKind kind = slotKind(i, count);
        if (kind == SlotKind::Picture) {
            // Copied for the click handler below, which runs long after the list passed in may
            // have changed. The picture is removed by value, so no index can go stale.
            const MediaEntity media = medias[i];
            auto* picture =
                new MediaThumbnailWidget(currentThumbnailAddress(media, m_patient), m_grid,
                                         MediaThumbnailWidget::Fit::Cover, kCornerRadiusPx);
            picture->setObjectName(QStringLiteral("ComparisonPictureSlot"));
            picture->setFixedSize(kSlotEdgePx, kSlotEdgePx);
            auto* remove = new QToolButton(picture);
            remove->setObjectName(QStringLiteral("ComparisonRemoveButton"));
            remove->setToolTip(QStringLiteral("Retirer"));
            remove->setAccessibleName(QStringLiteral("Retirer"));
            remove->setIcon(MaterialIcons::icon(QStringLiteral("close"), 14, Qt::white));
            remove->setIconSize(QSize(14, 14));
            // The 22 px edge goes with the 11px radius in the style below, which makes the button
            // round; change them together.
            remove->setFixedSize(kRemoveButtonPx, kRemoveButtonPx);
            remove->setCursor(Qt::PointingHandCursor);
            remove->setStyleSheet(QStringLiteral(
                "QToolButton { background: rgba(0, 0, 0, 180); border: none; border-radius: 11px; }"
                "QToolButton:hover { background: rgba(0, 0, 0, 230); }"));
            // Two pixels in from the top and right edges of the slot.
            remove->move(kSlotEdgePx - kRemoveButtonPx - 2, 2);
            remove->raise();
            connect(remove, &QToolButton::clicked, this, [this, media]() { m_set->remove(media); });
            slot = picture;
        } else if (kind == SlotKind::Numbered) {
            // Slots count from 0, the labels from 1: after two pictures the next place reads 3.
            slot = numberedSlot(i + 1, m_grid);
        } else {
            slot = new QWidget(m_grid);
            slot->setFixedSize(kSlotEdgePx, kSlotEdgePx);
        }
        // Fills row by row: with three to a row, slot 4 would land in row 1, column 1.
        m_gridLayout->addWidget(slot, i / kSlotsPerRow, i % kSlotsPerRow);
        slot->show();
        m_slots.append(slot);
    }
}

bool MediaComparisonDropZone::accepts(const QMimeData* data) const
{
    // Refuses foreign drags and a full set. A picture already in the set is not refused here; add
    // ignores it.
    return MediaDragData::mediaOf(data) && m_builtCount < MediaComparisonNotifier::kMaxCount;
}

void MediaComparisonDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (accepts(event->mimeData())) {
        // Qt sends the later move and drop events only if the enter event was accepted.
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void MediaComparisonDropZone::dragMoveEvent(QDragMoveEvent* event)
{
    // Asked again at each move, so the answer follows the set if it changes during the drag.
    if (accepts(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void MediaComparisonDropZone::dropEvent(QDropEvent* event)
{
    const MediaEntity* media = MediaDragData::mediaOf(event->mimeData());
    if (!media || !accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    // A drop here belongs to this zone's patient.
    m_set->showPatient(m_patient.id);
    // Added after showPatient: in the other order, a change of patient would empty the set again,
    // this picture included.
    m_set->add(*media);
    event->acceptProposedAction();
}

} // namespace orvanta
