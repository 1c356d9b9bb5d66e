#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/media/domain/entities/media_group_model.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace orvanta {

class MediaThumbnailWidget;

using MediaTapAction = std::function<void(const MediaEntity& media)>;

// One picture tile: the thumbnail cropped to fill, the time of day along the bottom, a blue veil
// with a check when selected. A click opens the slideshow, or in selection mode toggles the
// picture; a right click or a long press outside selection mode offers "Supprimer". The tile
// can be dragged (into the comparison drop zone): it carries the picture, and a 120 x 120 copy
// of the thumbnail follows the pointer, centred on it.
class MediaWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCornerRadiusPx = 8;
    static constexpr int kDragPictureEdgePx = 120;

    MediaWidget(MediaEntity media, PatientEntity patient, MediaTapAction onTap, QWidget* parent);

    const MediaEntity& media() const { return m_media; }
    MediaThumbnailWidget* thumbnail() const { return m_thumbnail; }
    bool isShownSelected() const { return m_selected; }
    // "09h05" for a picture taken at 9:05.
    static QString timeText(const QDateTime& date);
    // What follows the pointer while the tile is dragged: the picture cropped to fill a
    // 120 x 120 square (at the device pixel ratio).
    static QPixmap dragPicture(const QImage& picture, qreal devicePixelRatio);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void openContextMenu(const QPoint& globalPos);
    void deleteWithConfirmation();
    void startDrag();

    MediaEntity m_media;
    PatientEntity m_patient;
    MediaTapAction m_onTap;
    MediaThumbnailWidget* m_thumbnail = nullptr;
    bool m_selected = false;
    bool m_selectionMode = false;
    // Where the left button went down, while it is held and no drag has started.
    std::optional<QPoint> m_pressPos;
    bool m_dragged = false;
    StateSubscription m_selection;
};

// One day: its header ("lundi 14 décembre 2026") over a grid of square tiles, as many columns as
// 128 px fit (at least one), 8 px apart.
class MediaGroupWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeightPx = 40;
    static constexpr int kTileStepPx = 128;
    static constexpr int kGapPx = 8;

    MediaGroupWidget(MediaGroupModel group, PatientEntity patient, MediaTapAction onTap,
                     QWidget* parent);

    static int columnsForWidth(int width);
    static int heightFor(int pictureCount, int width);
    static QString headerText(const QDate& day);
    QList<MediaWidget*> tiles() const { return m_tiles; }
    QLabel* header() const { return m_header; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTiles();

    QLabel* m_header = nullptr;
    QList<MediaWidget*> m_tiles;
};

} // namespace orvanta
