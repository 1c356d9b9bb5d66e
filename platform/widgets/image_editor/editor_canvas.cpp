/*
 * Shows the edited picture fitted into the widget and turns pointer and wheel input into changes
 * of the state that the view holds. The current layout yields the transforms from picture and
 * frame to widget, which painting, hit tests and drags share. Painting draws a cached rendering,
 * then the stroke in progress and the marks of the current tool. A press picks the kind of drag
 * and stores its starting values, each move computes from those values, and the release ends in
 * commitState or, for a stroke, in addLayer.
 */
#include "platform/widgets/image_editor/editor_canvas.h"

#include "platform/widgets/image_editor/covered_crop.h"
#include "platform/widgets/image_editor/editor_renderer.h"
#include "platform/widgets/image_editor/image_editor_view.h"
#include "platform/widgets/material_icons.h"

#include <QElapsedTimer>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvanta {

namespace {
// Single bits, so that a corner can be held as two edges at once: left and top together are 1 | 2
// = 3.
constexpr int kEdgeLeft = 1;
constexpr int kEdgeTop = 2;
constexpr int kEdgeRight = 4;
constexpr int kEdgeBottom = 8;
// Measured on the widget, so the smallest crop in picture pixels depends on the scale at which the
// picture is shown.
constexpr double kMinCropPx = 32.0;
constexpr int kWheelCommitDelayMs = 400;
constexpr double kWheelDegreesPerNotch = 1.0;
constexpr double kMinShapePx = 3.0;

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Gives null both for a null layer and for a layer of another kind, so callers need only one
// check.
const TextLayer* textOf(const EditorLayerPtr& layer)
{
    return layer ? std::get_if<TextLayer>(layer.get()) : nullptr;
}
} // namespace

EditorCanvas::EditorCanvas(ImageEditorView* view)
    : QWidget(view)
    , m_view(view)
{
    setObjectName(QStringLiteral("ImageEditorCanvas"));
    // Move events then arrive only while a button is held.
    setMouseTracking(false);
    setMinimumSize(120, 120);
    // Each wheel step restarts this timer, so a run of steps ends in one commitState, 400 ms after
    // the last.
    m_wheelCommit.setSingleShot(true);
    m_wheelCommit.setInterval(kWheelCommitDelayMs);
    connect(&m_wheelCommit, &QTimer::timeout, this, [this]() { m_view->commitState(); });
}

void EditorCanvas::setMessage(const QString& message)
{
    m_message = message;
    update();
}

void EditorCanvas::invalidate()
{
    m_cacheValid = false;
    // The selection is a pointer to one layer object. Once the state no longer holds that object,
    // the handles would belong to a layer that is gone.
    if (m_selected && !m_view->state().layers.contains(m_selected)) {
        m_selected.reset();
    }
    update();
}

void EditorCanvas::clearSelection()
{
    m_selected.reset();
    update();
}

EditorCanvas::Layout EditorCanvas::currentLayout() const
{
    Layout layout;
    const QSizeF pictureSize(m_view->pictureSize());
    layout.geometry = m_view->state().geometry;
    // The crop tool shows the whole frame, the others the crop the tilted picture covers.
    layout.geometry.crop = m_view->currentTool() == ImageEditorTool::CropRotate
                               ? QRectF(QPointF(0, 0), pictureSize)
                               : coveredCrop(layout.geometry, pictureSize);
    const QSizeF edited = editedSize(layout.geometry);
    const QSizeF available(std::max(1, width() - 2 * kMarginPx),
                           std::max(1, height() - 2 * kMarginPx));
    if (edited.isEmpty()) {
        return layout;
    }
    // The smaller ratio keeps the whole picture visible in its own proportions. An edited size of
    // 1000 by 500 in a space of 400 by 300 gives min(0.4, 0.6) = 0.4 and a target of 400 by 200.
    // Nothing caps the scale at 1, so a small picture is enlarged.
    const double scale =
        std::min(available.width() / edited.width(), available.height() / edited.height());
    layout.targetSize = QSize(std::max(1, int(std::lround(edited.width() * scale))),
                              std::max(1, int(std::lround(edited.height() * scale))));
    // Rounded down to whole pixels so that the cached image isn't drawn at a fractional position,
    // which would blur it.
    layout.offset = QPointF(std::floor((width() - layout.targetSize.width()) / 2.0),
                            std::floor((height() - layout.targetSize.height()) / 2.0));
    return layout;
}

QTransform EditorCanvas::pictureToWidget() const
{
    const Layout layout = currentLayout();
    // QTransform products apply the left operand first: the picture is mapped to the target, then
    // moved to the target's place in the widget.
    return pictureToTargetTransform(layout.geometry, QSizeF(m_view->pictureSize()),
                                    layout.targetSize) *
           QTransform::fromTranslate(layout.offset.x(), layout.offset.y());
}

QTransform EditorCanvas::frameToWidget() const
{
    const Layout layout = currentLayout();
    return frameToTargetTransform(layout.geometry, layout.targetSize) *
           QTransform::fromTranslate(layout.offset.x(), layout.offset.y());
}

QRectF EditorCanvas::cropRectOnWidget() const
{
    // Uses the crop from the view's state, because the layout's crop is the whole frame while the
    // crop tool is active.
    return frameToWidget().mapRect(
        coveredCrop(m_view->state().geometry, QSizeF(m_view->pictureSize())));
}

void EditorCanvas::ensureCache()
{
    const Layout layout = currentLayout();
    EditorState shown = m_view->state();
    shown.geometry = layout.geometry;
    // The layer being edited is taken out and its pending text added at the end, so the old
    // wording doesn't show beneath the new one. This happens on a copy; the view's state is
    // untouched.
    if (const std::optional<TextLayer> pending = m_view->pendingText()) {
        shown.layers.removeAll(m_view->m_editedText);
        shown.layers.append(std::make_shared<const EditorLayer>(*pending));
    }
    // A text being written is drawn anew each time; everything else only when it changed.
    const bool same = m_cacheValid && m_cacheLayout.targetSize == layout.targetSize &&
                      m_cacheLayout.geometry == layout.geometry && !m_view->pendingText() &&
                      m_cacheState == shown;
    if (same) {
        return;
    }
    // The crop tool shows the whole frame: what the tilted picture leaves of it is background.
    const QColor uncovered = m_view->currentTool() == ImageEditorTool::CropRotate
                                 ? m_view->config().theme.background
                                 : QColor(Qt::white);
    m_cache = renderEditedPicture(m_view->m_displayPicture, QSizeF(m_view->pictureSize()), shown,
                                  layout.targetSize, uncovered);
    m_cacheState = shown;
    m_cacheLayout = layout;
    m_cacheValid = true;
}

void EditorCanvas::paintEvent(QPaintEvent*)
{
    QElapsedTimer timer;
    timer.start();
    QPainter painter(this);
    painter.fillRect(rect(), m_view->config().theme.background);
    if (!m_view->isReady()) {
        if (!m_message.isEmpty()) {
            painter.setPen(m_view->config().theme.onSurface);
            QFont font = painter.font();
            font.setPixelSize(15);
            painter.setFont(font);
            painter.drawText(rect().adjusted(32, 32, -32, -32), Qt::AlignCenter | Qt::TextWordWrap,
                             m_message);
        }
        return;
    }
    // Must come before m_cacheLayout is read, both here and in paintCropFrame, as it may replace
    // the layout.
    ensureCache();
    const QPointF offset = m_cacheLayout.offset;
    if (m_stroke) {
        // The cache image has its origin at the offset, so drawing into it needs the widget
        // transform shifted back by that amount.
        const QTransform toCache =
            pictureToWidget() * QTransform::fromTranslate(-offset.x(), -offset.y());
        if (m_stroke->mode == PaintMode::Blur || m_stroke->mode == PaintMode::Pixelate) {
            // These two modes are given the image they draw on, so they get a copy: drawn into the
            // cache itself, each repaint would add the stroke to the result of the last one.
            QImage frame = m_cache.copy();
            QPainter framePainter(&frame);
            framePainter.setRenderHint(QPainter::Antialiasing);
            drawEditorLayer(frame, framePainter, EditorLayer(*m_stroke), toCache);
            // Painting on the copy has to end before the copy is drawn to the widget.
            framePainter.end();
            painter.drawImage(offset, frame);
        } else {
            painter.drawImage(offset, m_cache);
            painter.setRenderHint(QPainter::Antialiasing);
            // A stroke may run past the picture's edge; clipping cuts the preview where the
            // picture ends.
            painter.setClipRect(QRectF(offset, QSizeF(m_cache.size())));
            // Only fills the image parameter: the other modes are drawn with the painter, straight
            // onto the widget.
            QImage unused;
            drawEditorLayer(unused, painter, EditorLayer(*m_stroke), pictureToWidget());
            painter.setClipping(false);
        }
    } else {
        painter.drawImage(offset, m_cache);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_view->currentTool() == ImageEditorTool::CropRotate) {
        paintCropFrame(painter);
    } else if (m_view->currentTool() == ImageEditorTool::Main) {
        paintSelection(painter);
    }
    // Nanoseconds to milliseconds: 2500000 becomes 2.5. The early return above leaves the previous
    // value in place.
    m_lastPaintMs = timer.nsecsElapsed() / 1.0e6;
}

void EditorCanvas::paintCropFrame(QPainter& painter)
{
    const QRectF frame(m_cacheLayout.offset, QSizeF(m_cacheLayout.targetSize));
    const QRectF crop = cropRectOnWidget();
    QPainterPath outside;
    outside.addRect(frame);
    QPainterPath inside;
    inside.addRect(crop);
    // Subtracting the crop leaves only the surrounding part to be darkened, so the crop itself
    // keeps its true colours.
    painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 140));
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1.0));
    for (int third = 1; third < 3; ++third) {
        const double x = crop.left() + crop.width() * third / 3.0;
        const double y = crop.top() + crop.height() * third / 3.0;
        painter.drawLine(QPointF(x, crop.top()), QPointF(x, crop.bottom()));
        painter.drawLine(QPointF(crop.left(), y), QPointF(crop.right(), y));
    }
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(crop);
    // Corner brackets.
    painter.setPen(QPen(Qt::white, 4.0, Qt::SolidLine, Qt::SquareCap));
    // At most a third of each side, so the two brackets on one side don't meet: a crop 45 pixels
    // wide gets arms of at most 15.
    const double arm = std::min({20.0, crop.width() / 3.0, crop.height() / 3.0});
    const QPointF corners[4] = {crop.topLeft(), crop.topRight(), crop.bottomRight(),
                                crop.bottomLeft()};
    // In the same order as corners, each pair pointing from its corner into the crop.
    const QPointF directions[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int index = 0; index < 4; ++index) {
        const QPointF corner = corners[index];
        painter.drawLine(corner, corner + QPointF(directions[index].x() * arm, 0));
        painter.drawLine(corner, corner + QPointF(0, directions[index].y() * arm));
    }
}

// Maps the text's box through its own placement, then to the picture, then to the widget. The
// points keep the order of the box's own corners: top left, top right, bottom right, bottom left.
// The handles rely on this order and so turn with the text. A layer that isn't text, or none at
// all, gives an empty polygon.
QPolygonF EditorCanvas::layerBoxOnWidget(const EditorLayerPtr& layer) const
{
    const TextLayer* text = textOf(layer);
    if (!text) {
        return {};
    }
    const TextLayerLayout layout = layoutTextLayer(*text);
    return (layout.placement * text->toPicture * pictureToWidget()).map(QPolygonF(layout.box));
}

// Without a box this and the two handles below return the widget's origin, which is a real
// position, so callers first make sure that a layer is selected.
QPointF EditorCanvas::removeHandle() const
{
    const QPolygonF box = layerBoxOnWidget(m_selected);
    return box.size() >= 4 ? box.at(0) : QPointF();
}

QPointF EditorCanvas::editHandle() const
{
    const QPolygonF box = layerBoxOnWidget(m_selected);
    return box.size() >= 4 ? box.at(1) : QPointF();
}

QPointF EditorCanvas::rotateHandle() const
{
    const QPolygonF box = layerBoxOnWidget(m_selected);
    return box.size() >= 4 ? box.at(2) : QPointF();
}

void EditorCanvas::paintSelection(QPainter& painter)
{
    const QPolygonF box = layerBoxOnWidget(m_selected);
    if (box.size() < 4) {
        return;
    }
    painter.setPen(QPen(Qt::white, 1.0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(box);
    const struct {
        QPointF at;
        const char* icon;
    } handles[] = {{removeHandle(), "delete"}, {editHandle(), "edit"}, {rotateHandle(), "refresh"}};
    for (const auto& handle : handles) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_view->config().theme.surface);
        painter.drawEllipse(handle.at, kHandlePx, kHandlePx);
        const QPixmap icon = MaterialIcons::pixmap(QString::fromLatin1(handle.icon), 18, Qt::white);
        painter.drawPixmap(handle.at - QPointF(9, 9), icon);
    }
}

EditorLayerPtr EditorCanvas::textLayerAt(QPointF position) const
{
    const QList<EditorLayerPtr>& layers = m_view->state().layers;
    // Searched from the end of the list, so where boxes overlap the later layer is picked.
    for (qsizetype index = layers.size() - 1; index >= 0; --index) {
        const QPolygonF box = layerBoxOnWidget(layers.at(index));
        if (!box.isEmpty() && box.containsPoint(position, Qt::OddEvenFill)) {
            return layers.at(index);
        }
    }
    return nullptr;
}

bool EditorCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_selected) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const ImageEditorTexts& texts = m_view->config().texts;
        const QPointF at = help->pos();
        QString tip;
        // The handles are tested in the same order as in pressMain, so where two overlap on a
        // small text the tip names the one that a press would use.
        if (distance(at, removeHandle()) <= kHandlePx) {
            tip = texts.removeLayer;
        } else if (distance(at, editHandle()) <= kHandlePx) {
            tip = texts.editLayer;
        } else if (distance(at, rotateHandle()) <= kHandlePx) {
            tip = texts.rotateScaleLayer;
        }
        // Between the handles a tip left over from one of them is taken away.
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void EditorCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Child widgets are laid over the whole canvas and follow its size.
    for (QObject* child : children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            widget->setGeometry(rect());
        }
    }
    // The offset isn't compared in ensureCache. A resize can move the picture without changing its
    // target size, and paintEvent would then go on using the old offset.
    m_cacheValid = false;
}

void EditorCanvas::mousePressEvent(QMouseEvent* event)
{
    if (!m_view->isReady() || m_view->isBusy() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF position = event->position();
    m_pressPosition = position;
    switch (m_view->currentTool()) {
    case ImageEditorTool::CropRotate:
        pressCrop(position);
        break;
    case ImageEditorTool::Paint:
        if (m_view->paintMode() == PaintMode::Eraser) {
            m_drag = Drag::Erase;
            // Cleared for each drag, so that the release commits only if this drag removed
            // something.
            m_erased = false;
            // Erasing starts with the press, so a click without any movement also counts.
            eraseAt(position);
        } else {
            PaintLayer stroke;
            stroke.mode = m_view->paintMode();
            stroke.points = {position};
            stroke.color = m_view->paintColor();
            stroke.widthPx = m_view->lineWidthPx();
            stroke.opacity = m_view->paintOpacity();
            stroke.filled = m_view->paintFill();
            // The points stay in widget coordinates as they were at the press. The inverse stored
            // here ties them to the picture, so the finished layer keeps its place when the layout
            // later changes.
            stroke.toPicture = pictureToWidget().inverted();
            m_stroke = stroke;
            m_drag = Drag::Paint;
            update();
        }
        break;
    case ImageEditorTool::Main:
        pressMain(position);
        break;
    case ImageEditorTool::Text:
        break;
    }
    event->accept();
}

void EditorCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF position = event->position();
    switch (m_drag) {
    case Drag::Paint:
        if (m_stroke) {
            const bool traced = m_stroke->mode == PaintMode::FreeStyle ||
                                m_stroke->mode == PaintMode::Blur ||
                                m_stroke->mode == PaintMode::Pixelate;
            if (traced) {
                // Measured from the last point kept, not from the last event, so slow movement
                // still adds up to a new point while tiny steps don't fill the list.
                if (distance(m_stroke->points.last(), position) >= 1.0) {
                    m_stroke->points.append(position);
                }
            } else {
                // A shape is defined by its start and the current position, so each move replaces
                // the second point instead of adding one.
                m_stroke->points = {m_stroke->points.first(), position};
            }
            update();
        }
        break;
    case Drag::Erase:
        eraseAt(position);
        break;
    case Drag::CropMove:
    case Drag::CropEdge:
        moveCrop(position);
        break;
    case Drag::LayerMove:
    case Drag::LayerTurn:
        moveMain(position);
        break;
    case Drag::None:
        break;
    }
}

void EditorCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button leaves the running drag as it is.
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const Drag drag = m_drag;
    m_drag = Drag::None;
    switch (drag) {
    case Drag::Paint:
        if (m_stroke) {
            PaintLayer stroke = *m_stroke;
            // Cleared before the layer is added, so a repaint doesn't draw the live stroke on top
            // of the finished layer.
            m_stroke.reset();
            const bool shape = stroke.mode != PaintMode::FreeStyle &&
                               stroke.mode != PaintMode::Blur && stroke.mode != PaintMode::Pixelate;
            // A traced stroke is kept even if it is a single click. A shape needs a second point
            // at least kMinShapePx from the first; otherwise it is dropped as an accidental click.
            if (!shape || (stroke.points.size() >= 2 &&
                           distance(stroke.points.first(), stroke.points.last()) >= kMinShapePx)) {
                m_view->addLayer(stroke);
            }
            update();
        }
        break;
    case Drag::Erase:
        if (m_erased) {
            m_view->commitState();
        }
        break;
    case Drag::CropMove:
    case Drag::CropEdge:
    case Drag::LayerMove:
    case Drag::LayerTurn:
        m_view->commitState();
        break;
    case Drag::None:
        break;
    }
}

void EditorCanvas::wheelEvent(QWheelEvent* event)
{
    if (m_view->currentTool() != ImageEditorTool::CropRotate || !m_view->ownTiltModeEnabled() ||
        !m_view->isReady()) {
        event->ignore();
        return;
    }
    // Qt reports 120 units for one notch of a usual wheel. Finer devices send less: 60 units are
    // half a notch and tilt by half a degree.
    const double notches = event->angleDelta().y() / 120.0;
    const double tilt =
        m_view->tiltRad() + notches * kWheelDegreesPerNotch * std::numbers::pi / 180.0;
    m_view->setTiltRad(tilt, false);
    m_wheelCommit.start();
    event->accept();
}

void EditorCanvas::pressCrop(QPointF position)
{
    const QRectF crop = cropRectOnWidget();
    // Each move starts again from this rectangle and the press position, so a limit hit on the way
    // leaves no lasting shift once the pointer comes back.
    m_cropAtPress = crop;
    m_cropEdges = 0;
    const double reach = kHandlePx;
    // The range is widened by the reach, so a press just outside a corner still takes hold of both
    // of its edges.
    const bool withinY = position.y() > crop.top() - reach && position.y() < crop.bottom() + reach;
    const bool withinX = position.x() > crop.left() - reach && position.x() < crop.right() + reach;
    // When the crop is so narrow that both sides are within reach, the left one wins; in the same
    // way the top wins over the bottom.
    if (withinY && std::abs(position.x() - crop.left()) <= reach) {
        m_cropEdges |= kEdgeLeft;
    } else if (withinY && std::abs(position.x() - crop.right()) <= reach) {
        m_cropEdges |= kEdgeRight;
    }
    if (withinX && std::abs(position.y() - crop.top()) <= reach) {
        m_cropEdges |= kEdgeTop;
    } else if (withinX && std::abs(position.y() - crop.bottom()) <= reach) {
        m_cropEdges |= kEdgeBottom;
    }
    if (m_cropEdges != 0) {
        m_drag = Drag::CropEdge;
    } else if (crop.contains(position)) {
        // The edges have been ruled out by now, so only a press well inside the crop moves it. A
        // press elsewhere starts no drag.
        m_drag = Drag::CropMove;
    } else {
        m_drag = Drag::None;
    }
}

void EditorCanvas::moveCrop(QPointF position)
{
    const QRectF frame =
        frameToWidget().mapRect(QRectF(QPointF(0, 0), QSizeF(m_view->pictureSize())));
    const QPointF delta = position - m_pressPosition;
    QRectF crop = m_cropAtPress;
    if (m_drag == Drag::CropMove) {
        crop.translate(delta);
        // The size is kept and only the position is limited: in a frame from 0 to 400, a crop 100
        // wide dragged to 350 ends up at 300.
        crop.moveLeft(std::clamp(crop.left(), frame.left(), frame.right() - crop.width()));
        crop.moveTop(std::clamp(crop.top(), frame.top(), frame.bottom() - crop.height()));
    } else {
        if (m_cropEdges & kEdgeLeft) {
            crop.setLeft(
                std::clamp(crop.left() + delta.x(), frame.left(), crop.right() - kMinCropPx));
        }
        if (m_cropEdges & kEdgeRight) {
            crop.setRight(
                std::clamp(crop.right() + delta.x(), crop.left() + kMinCropPx, frame.right()));
        }
        if (m_cropEdges & kEdgeTop) {
            crop.setTop(
                std::clamp(crop.top() + delta.y(), frame.top(), crop.bottom() - kMinCropPx));
        }
        if (m_cropEdges & kEdgeBottom) {
            crop.setBottom(
                std::clamp(crop.bottom() + delta.y(), crop.top() + kMinCropPx, frame.bottom()));
        }
    }
    // The crop stays where the tilted picture covers it: a moved crop slides along the picture's
    // edges, a dragged edge stops at them.
    const QTransform toFrame = frameToWidget().inverted();
    const EditorGeometry& geometry = m_view->state().geometry;
    const QSizeF pictureSize(m_view->pictureSize());
    if (m_drag == Drag::CropMove) {
        // coveredCrop takes its crop from a geometry, so the moved crop is passed in a copy and
        // the view's state stays unchanged until setCropRect.
        EditorGeometry moved = geometry;
        moved.crop = toFrame.mapRect(crop);
        m_view->setCropRect(coveredCrop(moved, pictureSize), false);
        return;
    }
    // The sideways change is applied first and the vertical one from where that ended. In a corner
    // drag of 50 right and 30 down, a stop after 20 to the right still leaves the full 30 down to
    // be tried. In one combined step, the first edge to hit the limit would stop both.
    const QRectF start = toFrame.mapRect(m_cropAtPress);
    QRectF across = m_cropAtPress;
    across.setLeft(crop.left());
    across.setRight(crop.right());
    const QRectF reached =
        furthestCoveredRect(start, toFrame.mapRect(across), geometry, pictureSize);
    // Back to the widget, as crop is in widget coordinates. Left and right stay where the first
    // pass got to; only top and bottom are replaced.
    QRectF down = frameToWidget().mapRect(reached);
    down.setTop(crop.top());
    down.setBottom(crop.bottom());
    m_view->setCropRect(furthestCoveredRect(reached, toFrame.mapRect(down), geometry, pictureSize),
                        false);
}

void EditorCanvas::pressMain(QPointF position)
{
    m_drag = Drag::None;
    // The handles come before the layers, since they reach beyond the box and may lie over another
    // text.
    if (const TextLayer* selected = textOf(m_selected)) {
        if (distance(position, removeHandle()) <= kHandlePx) {
            // Keeps the layer alive and known after the selection is cleared, so it can still be
            // handed to the view.
            const EditorLayerPtr layer = m_selected;
            m_selected.reset();
            m_view->removeLayer(layer);
            return;
        }
        if (distance(position, editHandle()) <= kHandlePx) {
            const EditorLayerPtr layer = m_selected;
            m_selected.reset();
            m_view->openTextTool(layer);
            return;
        }
        if (distance(position, rotateHandle()) <= kHandlePx) {
            // moveMain computes each step from this copy, not from the layer as last changed, so
            // rounding and limits don't add up during the drag.
            m_layerAtPress = *selected;
            m_drag = Drag::LayerTurn;
            return;
        }
    }
    // A press on an empty place gives null here and so clears the selection.
    m_selected = textLayerAt(position);
    if (const TextLayer* chosen = textOf(m_selected)) {
        m_layerAtPress = *chosen;
        m_drag = Drag::LayerMove;
    }
    update();
}

void EditorCanvas::moveMain(QPointF position)
{
    if (!textOf(m_selected)) {
        return;
    }
    TextLayer layer = m_layerAtPress;
    const QTransform localToWidget = layer.toPicture * pictureToWidget();
    const QTransform widgetToLocal = localToWidget.inverted();
    if (m_drag == Drag::LayerMove) {
        // Both points are mapped back to the layer's own coordinates and subtracted, which cancels
        // any shift in the transform. If the layer is shown at twice its size, a drag of 10 pixels
        // moves the centre by 5.
        layer.center = m_layerAtPress.center +
                       (widgetToLocal.map(position) - widgetToLocal.map(m_pressPosition));
    } else {
        const QPointF centre = localToWidget.map(m_layerAtPress.center);
        const QPointF from = m_pressPosition - centre;
        const QPointF to = position - centre;
        // The turn is the angle between the press and the pointer as seen from the text's centre.
        // Where atan2 wraps, the difference is off by a full turn, which is the same direction.
        const double turn = std::atan2(to.y(), to.x()) - std::atan2(from.y(), from.x());
        // A negative determinant means that the layer is shown mirrored, where a clockwise turn on
        // the widget is anticlockwise for the layer.
        const double sense = localToWidget.determinant() < 0 ? -1.0 : 1.0;
        layer.angleRad = m_layerAtPress.angleRad + sense * turn;
        // At least one pixel, so a press right on the centre doesn't divide by zero.
        const double fromLength = std::max(1.0, std::hypot(from.x(), from.y()));
        const double ratio = std::hypot(to.x(), to.y()) / fromLength;
        // The size follows the pointer's distance from the centre: from 50 to 100 pixels doubles a
        // font of 24 to 48. The limits keep the text from vanishing or growing without end.
        layer.fontPx = std::clamp(m_layerAtPress.fontPx * ratio, 4.0, 4000.0);
    }
    // The selection has to become the layer that replaceLayer returns. The old pointer would no
    // longer be found in the state, and invalidate would then drop the selection in mid-drag.
    m_selected = m_view->replaceLayer(m_selected, layer, false);
    update();
}

void EditorCanvas::eraseAt(QPointF position)
{
    // Half the line width plus 4 pixels of slack: a width of 10 gives a reach of 9.
    const double reach = std::max(4.0, m_view->lineWidthPx() / 2.0 + 4.0);
    const QRectF area(position - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
    // A copy, so the view's state changes only through setState below.
    EditorState state = m_view->state();
    const QTransform toWidget = pictureToWidget();
    const auto hit = [&](const EditorLayerPtr& layer) {
        // Only painted layers can be erased, and a hit removes the whole layer, not just the part
        // under the pointer.
        const auto* paint = layer ? std::get_if<PaintLayer>(layer.get()) : nullptr;
        if (!paint) {
            return false;
        }
        QPainterPathStroker stroker;
        // The line is widened to its drawn width before the test, at least 1 pixel, so that a
        // thick stroke is hit at its rim and not only along its middle.
        stroker.setWidth(std::max(1.0, paint->widthPx));
        QPainterPath outline = stroker.createStroke(paintLayerShape(*paint));
        // Without a fill only the outline counts, so erasing in the middle of an empty shape
        // leaves it alone.
        if (paint->filled) {
            outline.addPath(paintLayerShape(*paint));
        }
        return (paint->toPicture * toWidget).map(outline).intersects(area);
    };
    const qsizetype before = state.layers.size();
    state.layers.removeIf(hit);
    // Moving over places without paint leaves the state and m_erased untouched, so such a drag
    // commits nothing.
    if (state.layers.size() != before) {
        m_erased = true;
        m_view->setState(state, false);
    }
}

} // namespace orvanta
