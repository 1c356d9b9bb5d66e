#pragma once

#include "platform/widgets/image_editor/editor_state.h"
#include "platform/widgets/image_editor/image_editor_config.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace orvanta {

class ImageEditorView;

// The picture area of the editor: draws the edited picture (the whole tilted frame with the
// crop frame in the crop-and-rotate tool) and turns pointer input into edits: crop handles,
// painting, erasing, moving and turning text layers.
class EditorCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMarginPx = 24;
    static constexpr int kHandlePx = 14;

    explicit EditorCanvas(ImageEditorView* view);

    void setMessage(const QString& message);
    QString message() const { return m_message; }

    // From the picture's pixels onto this widget, as drawn now.
    QTransform pictureToWidget() const;
    // The crop rectangle on this widget (crop-and-rotate tool).
    QRectF cropRectOnWidget() const;
    // The text layer chosen in the main view, if any.
    EditorLayerPtr selectedLayer() const { return m_selected; }
    void clearSelection();
    // Where the three buttons of a chosen text layer are (remove, edit, rotate and resize).
    QPointF removeHandle() const;
    QPointF editHandle() const;
    QPointF rotateHandle() const;

    // Drops the drawn picture; it is drawn again at the next paint.
    void invalidate();

    // The last frame's drawing time, for the curious.
    double lastPaintMs() const { return m_lastPaintMs; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class Drag { None, Paint, Erase, CropMove, CropEdge, LayerMove, LayerTurn };

    struct Layout {
        EditorGeometry geometry; // the geometry drawn (the whole frame in the crop tool)
        QSize targetSize;
        QPointF offset;
    };
    Layout currentLayout() const;
    void ensureCache();
    QTransform frameToWidget() const;
    void pressCrop(QPointF position);
    void moveCrop(QPointF position);
    void pressMain(QPointF position);
    void moveMain(QPointF position);
    void eraseAt(QPointF position);
    EditorLayerPtr textLayerAt(QPointF position) const;
    QPolygonF layerBoxOnWidget(const EditorLayerPtr& layer) const;
    void paintCropFrame(QPainter& painter);
    void paintSelection(QPainter& painter);

    ImageEditorView* m_view = nullptr;
    QString m_message;
    QImage m_cache;
    EditorState m_cacheState;
    Layout m_cacheLayout;
    bool m_cacheValid = false;

    Drag m_drag = Drag::None;
    QPointF m_pressPosition;
    std::optional<PaintLayer> m_stroke;
    bool m_erased = false;
    QRectF m_cropAtPress; // oriented frame coordinates
    int m_cropEdges = 0;  // which edges a drag moves
    EditorLayerPtr m_selected;
    TextLayer m_layerAtPress;
    QTimer m_wheelCommit;
    double m_lastPaintMs = 0.0;
};

} // namespace orvanta
