#pragma once

#include "src/features/image_processing/external_source_capture/domain/entities/capture_area_entity.h"

#include <QFrame>
#include <QImage>

#include <optional>

namespace orvanta {

// A saved window picture in a light bordered box, fitted into a given height with its aspect
// ratio kept, with the capture area marked over it when one is given.
class SavedPreviewWithOverlay : public QFrame {
    Q_OBJECT
public:
    SavedPreviewWithOverlay(const QByteArray& png, std::optional<CaptureAreaEntity> area,
                            int heightPx, QWidget* parent);

    QSize sizeHint() const override;
    // Where the area is drawn, in this widget's coordinates; none without an area.
    std::optional<QRectF> overlayRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QSize m_pixelSize;
    std::optional<CaptureAreaEntity> m_area;
    int m_heightPx = 0;
};

} // namespace orvanta
