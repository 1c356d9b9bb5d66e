#pragma once

#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace orvanta {

class MediaThumbnailWidget;

// One thumbnail of the slideshow's strip: side x side, corners rounded, a 4 px border in the
// active colour with a soft shadow when it is the shown picture (the change animates over
// 150 ms). A click runs the tap action.
class SlideshowThumbnailWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBorderPx = 4;
    static constexpr int kCornerRadiusPx = 8;
    static constexpr int kInnerRadiusPx = 6;
    static constexpr int kMarginPx = 1;
    static constexpr int kDecorationMs = 150;

    SlideshowThumbnailWidget(MediaEntity media, QString thumbnailUrl, bool shown, int sidePx,
                             std::function<void()> onTap, QWidget* parent);

    const MediaEntity& media() const { return m_media; }
    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    MediaThumbnailWidget* thumbnail() const { return m_thumbnail; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MediaEntity m_media;
    bool m_shown = false;
    std::function<void()> m_onTap;
    MediaThumbnailWidget* m_thumbnail = nullptr;
    QWidget* m_border = nullptr;
    QVariantAnimation* m_decoration = nullptr;
    qreal m_emphasis = 0.0;
};

} // namespace orvanta
