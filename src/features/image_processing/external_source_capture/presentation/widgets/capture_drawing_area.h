#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace orvanta {

// The configuration dialog's drawing area: the window picture fitted into it (or "Aucune
// capture") and the rectangle drawn with the pointer over it. The whole area takes the drags,
// the margins beside the picture included.
class CaptureDrawingArea : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoCapture = QStringLiteral("Aucune capture");

    explicit CaptureDrawingArea(QWidget* parent);

    // A new picture clears the rectangle.
    void setCapture(const QImage& picture);
    // The room it asks for; its holder may give it less.
    void setPreferredSize(const QSize& size);
    QSize sizeHint() const override { return m_preferredSize; }
    const std::optional<QRectF>& rectangle() const { return m_rectangle; }

Q_SIGNALS:
    void rectangleChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    std::optional<QRectF> m_rectangle;
    QSize m_preferredSize;
};

} // namespace orvanta
