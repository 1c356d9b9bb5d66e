/*
 * Holds the editor's live state and carries it from decoding, through the tools and the history,
 * to the JPEG handed back. An edit copies m_live, changes the copy and passes it to setState,
 * which records a step if asked and then repaints and signals. Edits have no effect until decode
 * has created m_history. Opening a tool remembers the state and history position, so that closing
 * it can go back there. Decoding and the final rendering run on worker threads, and their
 * coroutines check after each wait that the view still exists.
 */
#include "platform/widgets/image_editor/image_editor_view.h"

#include "platform/async/fire_and_forget.h"
#include "platform/widgets/image_editor/editor_canvas.h"
#include "platform/widgets/image_editor/editor_close_dialog.h"
#include "platform/widgets/image_editor/editor_output.h"
#include "platform/widgets/image_editor/editor_panels.h"
#include "platform/widgets/image_editor/editor_renderer.h"

#include <QCoroFuture>
#include <QDebug>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <exception>

namespace orvanta {

namespace {
// The picture is shown from a copy no larger than this on its longer side.
constexpr int kDisplayMaxSidePx = 2400;
constexpr int kAppBarHeightPx = 56;
constexpr double kMaxLineWidthPx = 40.0;

QImage displayCopy(const QImage& picture)
{
    if (std::max(picture.width(), picture.height()) <= kDisplayMaxSidePx) {
        return picture;
    }
    // A 6000 x 4000 picture becomes 2400 x 1600. Saving does not use this copy but the full
    // picture.
    return picture.scaled(kDisplayMaxSidePx, kDisplayMaxSidePx, Qt::KeepAspectRatio,
                          Qt::SmoothTransformation);
}

// Touches no member of the view, so doneEditing can run it on a worker thread.
QByteArray renderJpeg(const QImage& picture, const EditorState& state, QSize maxSize, int quality)
{
    return encodeJpeg444(renderOutputPicture(picture, state, maxSize), quality);
}

QWidget* makeSlot(QWidget* parent, const char* name)
{
    auto* slot = new QWidget(parent);
    slot->setObjectName(QString::fromLatin1(name));
    return slot;
}
} // namespace

// The starting tool settings are read from m_config because the parameter has already been moved
// from, so m_config has to be declared before them in the class.
ImageEditorView::ImageEditorView(ImageEditorConfig config, ImageEditorHooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_hooks(std::move(hooks))
    , m_paintColor(m_config.initialPaintColor)
    , m_lineWidthPx(m_config.initialLineWidthPx)
    , m_textColor(m_config.initialTextColor)
    , m_textFontPx(m_config.initialFontPx)
{
    setObjectName(QStringLiteral("ImageEditorView"));
    // Without this attribute a plain QWidget subclass does not paint its style sheet background.
    // The selector below names this object, so that child widgets don't take on the colour.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#ImageEditorView { background: %1; }")
                      .arg(m_config.theme.background.name()));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_canvas = new EditorCanvas(this);
    m_textPanel = new EditorTextPanel(this);
    m_textPanel->hide();
    m_lineWidthSheet = new EditorLineWidthSheet(this);
    m_lineWidthSheet->hide();
    m_waiting = new EditorWaitingOverlay(this);
    m_waiting->hide();
    // rebuildChrome relies on this order: a slot first, the canvas, the text panel, a slot last.
    // These two slots are placeholders that it replaces. The line width sheet and the waiting
    // overlay stay out of the layout and are placed by hand.
    m_column->addWidget(makeSlot(this, "ImageEditorAppBarSlot"));
    m_column->addWidget(m_canvas, 1);
    m_column->addWidget(m_textPanel);
    m_column->addWidget(makeSlot(this, "ImageEditorBottomBarSlot"));
}

ImageEditorView::~ImageEditorView() = default;

void ImageEditorView::openPicture(QByteArray bytes)
{
    // The host's bars come first, so that it can always leave, even when decoding fails.
    rebuildChrome();
    fireAndForget(decode(std::move(bytes)));
}

QCoro::Task<> ImageEditorView::decode(QByteArray bytes)
{
    // Becomes null if the view is destroyed during the wait; no member may be touched after it
    // until this has been checked.
    QPointer<ImageEditorView> self(this);
    showWaiting(m_config.texts.pleaseWait);
    // Copied to a local so that the worker never reaches into the view.
    const int limitMb = m_config.allocationLimitMb;
    struct Loaded {
        DecodedPicture decoded;
        QImage display;
    };
    // GCC 12 may destroy temporaries of a co_await expression twice: keep them in locals.
    const auto work = [bytes, limitMb]() {
        Loaded result;
        result.decoded = decodeEditorPicture(bytes, limitMb);
        // The display copy is scaled on the worker too, which spares the interface thread a slow
        // step on large pictures.
        if (!result.decoded.image.isNull()) {
            result.display = displayCopy(result.decoded.image);
        }
        return result;
    };
    QFuture<Loaded> running = QtConcurrent::run(work);
    Loaded loaded = co_await running;
    if (!self) {
        co_return;
    }
    hideWaiting();
    // On failure m_picture and m_history stay as they were. The error is stored and shown on the
    // canvas before the signals go out, so listeners find it in place.
    if (loaded.decoded.image.isNull()) {
        m_loadError = loaded.decoded.error;
        qWarning().noquote() << "The image editor could not open its picture:" << m_loadError;
        m_canvas->setMessage(m_loadError);
        Q_EMIT pictureFailed(m_loadError);
        Q_EMIT stateChanged();
        co_return;
    }
    m_picture = loaded.decoded.image;
    m_displayPicture = loaded.display;
    // The untouched state must exist before the history, as it becomes the entry at position 0
    // that hasChanges measures from.
    m_live = initialEditorState(m_picture.size());
    m_history = std::make_unique<EditorHistory<EditorState>>(m_live, m_config.historyLimitSteps);
    m_canvas->invalidate();
    Q_EMIT pictureReady();
    Q_EMIT stateChanged();
}

void ImageEditorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlay and the sheet are outside the layout, so they have to follow the new size here.
    m_waiting->setGeometry(rect());
    if (m_lineWidthSheet->isVisible()) {
        openLineWidthSheet();
    }
}

// Tools.

void ImageEditorView::setTool(ImageEditorTool tool)
{
    // Set before anything else because rebuildChrome passes it on to the host.
    m_tool = tool;
    m_lineWidthSheet->hide();
    m_canvas->clearSelection();
    // Remembers where the tool began. The dropped count is needed too, because a full history
    // discards its oldest entries and positions shift.
    if (tool != ImageEditorTool::Main && m_history) {
        m_toolOpeningState = m_live;
        m_toolOpeningPosition = m_history->position();
        m_toolOpeningDropped = m_history->droppedCount();
    }
    if (tool == ImageEditorTool::CropRotate) {
        m_ownTiltMode = true;
    }
    m_textPanel->setVisible(tool == ImageEditorTool::Text);
    if (tool == ImageEditorTool::Text) {
        m_textPanel->refresh();
        m_textPanel->input()->setFocus();
    }
    rebuildChrome();
    m_canvas->invalidate();
    Q_EMIT toolChanged(tool);
    Q_EMIT stateChanged();
}

void ImageEditorView::rebuildChrome()
{
    // Each tool gets new slots; the old ones go once the event that changed the tool is over
    // (it may come from one of their buttons).
    const auto retire = [](QWidget* old) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    };
    QLayoutItem* oldTop = m_column->itemAt(0);
    // The first and last items are taken for the old bars unless they are the canvas or the text
    // panel. They leave the layout at once, since deleteLater keeps them alive for a while.
    if (oldTop && oldTop->widget() && oldTop->widget() != m_canvas) {
        QWidget* old = oldTop->widget();
        m_column->removeWidget(old);
        retire(old);
    }
    QLayoutItem* oldBottom = m_column->itemAt(m_column->count() - 1);
    if (oldBottom && oldBottom->widget() && oldBottom->widget() != m_textPanel) {
        QWidget* old = oldBottom->widget();
        m_column->removeWidget(old);
        retire(old);
    }
    // The overlay is a child of the canvas, not a layout item. It is null on the first call, which
    // retire accepts.
    retire(m_slots.overlay);

    m_slots.appBar = makeSlot(this, "ImageEditorAppBarSlot");
    m_slots.appBar->setFixedHeight(kAppBarHeightPx);
    m_slots.bottomBar = makeSlot(this, "ImageEditorBottomBarSlot");
    m_slots.overlay = makeSlot(m_canvas, "ImageEditorOverlaySlot");
    m_slots.overlay->setGeometry(m_canvas->rect());
    m_column->insertWidget(0, m_slots.appBar);
    m_column->addWidget(m_slots.bottomBar);
    // The host is called once the new slots are in place, with sizes and parents set.
    if (m_hooks.buildChrome) {
        m_hooks.buildChrome(m_tool, m_slots);
    }
    // A child made after its parent is visible stays hidden until shown, and no layout does that
    // for the overlay. The raises run from bottom to top, so the waiting overlay ends above the
    // sheet.
    m_slots.overlay->show();
    m_slots.overlay->raise();
    m_lineWidthSheet->raise();
    m_waiting->raise();
}

void ImageEditorView::openCropRotateTool()
{
    if (isReady() && m_tool == ImageEditorTool::Main) {
        setTool(ImageEditorTool::CropRotate);
    }
}

void ImageEditorView::openPaintTool()
{
    if (isReady() && m_tool == ImageEditorTool::Main) {
        // Each opening starts with the first mode offered. It is chosen before setTool, which
        // builds the host's bars, so they can show it.
        m_paintMode =
            m_config.paintModes.isEmpty() ? PaintMode::FreeStyle : m_config.paintModes.first();
        setTool(ImageEditorTool::Paint);
    }
}

void ImageEditorView::openTextTool(EditorLayerPtr editedLayer)
{
    if (!isReady() || m_tool != ImageEditorTool::Main) {
        return;
    }
    // Background and alignment start afresh for each text, while colour and size carry over from
    // the last one.
    m_editedText = nullptr;
    QString text;
    m_textBackground = TextBackgroundMode::None;
    m_textAlignment = Qt::AlignHCenter;
    // A null pointer or a paint layer is treated as a request for a new text.
    if (const auto* layer = editedLayer ? std::get_if<TextLayer>(editedLayer.get()) : nullptr) {
        m_editedText = editedLayer;
        text = layer->text;
        m_textColor = layer->color;
        m_textBackground = layer->background;
        m_textAlignment = layer->alignment;
        m_textFontPx = layer->fontPx;
    }
    // The input and the settings are filled first, because setTool refreshes the panel from them.
    m_textPanel->input()->setPlainText(text);
    setTool(ImageEditorTool::Text);
}

void ImageEditorView::restoreToolOpening()
{
    if (!m_history) {
        return;
    }
    // The steps made in the tool are forgotten when the history still holds the opening entry.
    const int index = m_toolOpeningPosition - (m_history->droppedCount() - m_toolOpeningDropped);
    // The index is negative when the opening entry itself was discarded, and above the current
    // position when the user has undone past it. Comparing the state guards against a different
    // entry at that place.
    if (index >= 0 && index < m_history->length() && m_history->at(index) == m_toolOpeningState &&
        index <= m_history->position()) {
        m_history->rewindTo(index);
        m_live = m_history->current();
    } else if (m_live != m_toolOpeningState) {
        // Rewinding is not possible here, so the opening state is put back as a new step.
        m_live = m_toolOpeningState;
        m_history->push(m_live);
    }
}

void ImageEditorView::closeTool()
{
    if (m_tool == ImageEditorTool::Main) {
        return;
    }
    // The text tool changes the state only when applied, so there is nothing to take back. For the
    // others, the setTool call below repaints and signals the restored state.
    if (m_tool != ImageEditorTool::Text) {
        restoreToolOpening();
    }
    m_editedText = nullptr;
    setTool(ImageEditorTool::Main);
}

void ImageEditorView::applyTool()
{
    if (m_tool == ImageEditorTool::Main) {
        return;
    }
    if (m_tool == ImageEditorTool::Text) {
        // Must be read before m_editedText is cleared and before the tool changes, as pendingText
        // depends on both.
        const std::optional<TextLayer> pending = pendingText();
        EditorLayerPtr edited = m_editedText;
        m_editedText = nullptr;
        // An edited text is replaced in its place and a new one added. An edited text that was
        // emptied is removed, and a new one left empty changes nothing.
        if (pending && edited) {
            replaceLayer(edited, *pending, true);
        } else if (pending) {
            addLayer(*pending);
        } else if (edited) {
            removeLayer(edited);
        }
    } else {
        // The other tools edit m_live directly, so a change still unrecorded becomes one step
        // here.
        commitState();
    }
    setTool(ImageEditorTool::Main);
}

QCoro::Task<> ImageEditorView::closeEditor()
{
    QPointer<ImageEditorView> self(this);
    // While an edited picture is being rendered or handed over, closing is ignored.
    if (m_busy) {
        co_return;
    }
    if (hasChanges()) {
        QCoro::Task<bool> asking = EditorCloseDialog::ask(this, m_config.texts, m_config.theme);
        const bool leave = co_await std::move(asking);
        if (!self || !leave) {
            co_return;
        }
    }
    if (m_hooks.onCloseEditor) {
        m_hooks.onCloseEditor();
    }
}

QCoro::Task<> ImageEditorView::doneEditing()
{
    QPointer<ImageEditorView> self(this);
    if (m_busy || !isReady()) {
        co_return;
    }
    // Blocks a second run and closing until the work ends; each path on which the view survives
    // clears it again.
    m_busy = true;
    showWaiting(m_config.texts.applyingChanges);
    // The worker gets its own copies. Qt shares their data until one side changes, so they cost
    // little, and later edits don't reach the rendering.
    const QImage picture = m_picture;
    const EditorState state = m_live;
    const QSize maxSize = m_config.maxOutputSize;
    const int quality = m_config.jpegQuality;
    struct Rendered {
        QByteArray bytes;
        QString error;
    };
    const auto work = [picture, state, maxSize, quality]() {
        Rendered result;
        try {
            // Exceptions become text on the worker, so that one path below reports failures.
            result.bytes = renderJpeg(picture, state, maxSize, quality);
        } catch (const std::exception& error) {
            result.error = QString::fromUtf8(error.what());
        }
        return result;
    };
    QFuture<Rendered> running = QtConcurrent::run(work);
    const Rendered rendered = co_await running;
    if (!self) {
        co_return;
    }
    // Empty bytes are the sign of failure, so a rendering that yields nothing without throwing is
    // handled the same way.
    if (rendered.bytes.isEmpty()) {
        qWarning().noquote() << "The edited picture could not be rendered:" << rendered.error;
        // Cleared before the host is told, so that it can close the editor or try again from
        // inside the callback.
        m_busy = false;
        hideWaiting();
        if (m_hooks.onError) {
            m_hooks.onError(rendered.error);
        }
        co_return;
    }
    bool handedBack = true;
    if (m_hooks.onImageEditingComplete) {
        try {
            // The copy keeps the callable and its captures alive during the wait, even if the view
            // is destroyed meanwhile.
            const auto hook = m_hooks.onImageEditingComplete;
            QCoro::Task<> handing = hook(rendered.bytes);
            co_await std::move(handing);
        } catch (const std::exception& error) {
            qWarning().noquote() << "The host failed to take the edited picture:" << error.what();
            handedBack = false;
        }
    }
    if (!self) {
        co_return;
    }
    m_busy = false;
    hideWaiting();
    // When the host's handler threw, the editor stays open with its state intact.
    if (handedBack && m_hooks.onCloseEditor) {
        m_hooks.onCloseEditor();
    }
}

// History.

void ImageEditorView::setLive(EditorState state)
{
    // Shows a state without recording it. Undo and redo end here, since the history has already
    // moved and must not gain an entry.
    m_live = std::move(state);
    m_canvas->invalidate();
    if (m_tool == ImageEditorTool::Text) {
        m_textPanel->refresh();
    }
    Q_EMIT stateChanged();
}

void ImageEditorView::pushLive()
{
    if (m_history) {
        m_history->push(m_live);
    }
}

void ImageEditorView::undo()
{
    if (m_history && m_history->undo()) {
        setLive(m_history->current());
    }
}

void ImageEditorView::redo()
{
    if (m_history && m_history->redo()) {
        setLive(m_history->current());
    }
}

int ImageEditorView::historyPosition() const
{
    // Without a picture the history reads as position 0 of length 1, like a picture with no edits.
    return m_history ? m_history->position() : 0;
}

int ImageEditorView::historyLength() const
{
    return m_history ? m_history->length() : 1;
}

bool ImageEditorView::canUndo() const
{
    return m_history && m_history->canUndo();
}

bool ImageEditorView::canRedo() const
{
    return m_history && m_history->canRedo();
}

bool ImageEditorView::hasChanges() const
{
    if (!m_history) {
        return false;
    }
    // Position 0 alone doesn't prove the picture untouched. Once entries were dropped, the first
    // one left is already an edit, and m_live may hold a preview not recorded yet.
    return m_history->position() > 0 || m_history->droppedCount() > 0 ||
           m_live != m_history->current();
}

void ImageEditorView::setState(EditorState state, bool historyStep)
{
    if (!m_history) {
        return;
    }
    m_live = std::move(state);
    // Without a step, m_live runs ahead of the history, as while dragging, until commitState
    // records it. The push comes before the signal, so listeners see the new undo state.
    if (historyStep) {
        pushLive();
    }
    setLive(m_live);
}

void ImageEditorView::commitState()
{
    // Comparing first means that repeated commits add no empty steps.
    if (m_history && m_live != m_history->current()) {
        pushLive();
        Q_EMIT stateChanged();
    }
}

void ImageEditorView::addLayer(EditorLayer layer)
{
    EditorState state = m_live;
    // The end of the list is drawn last, so a new layer lies on top.
    state.layers.append(std::make_shared<const EditorLayer>(std::move(layer)));
    setState(std::move(state), true);
}

EditorLayerPtr ImageEditorView::replaceLayer(const EditorLayerPtr& existing, EditorLayer layer,
                                             bool historyStep)
{
    EditorState state = m_live;
    // Found by pointer, not by content. The replacement takes the same index and keeps its place
    // in the stack.
    const qsizetype index = state.layers.indexOf(existing);
    if (index < 0) {
        return existing;
    }
    auto replacement = std::make_shared<const EditorLayer>(std::move(layer));
    state.layers[index] = replacement;
    setState(std::move(state), historyStep);
    // The old pointer is no longer in the state; further changes to the layer have to use this
    // one.
    return replacement;
}

void ImageEditorView::removeLayer(const EditorLayerPtr& existing)
{
    EditorState state = m_live;
    // An unknown layer leaves the state alone and adds no step.
    if (state.layers.removeAll(existing) > 0) {
        setState(std::move(state), true);
    }
}

// Crop and rotate.

void ImageEditorView::rotateQuarterTurn(bool historyStep)
{
    // Only the orientation changes; the crop lies in the unturned frame and stays valid.
    EditorState state = m_live;
    EditorOrientation& orientation = state.geometry.orientation;
    orientation = m_config.rotateCounterClockwise ? orientation.turnedCounterClockwise()
                                                  : orientation.turnedClockwise();
    setState(std::move(state), historyStep);
}

void ImageEditorView::flipHorizontally(bool historyStep)
{
    EditorState state = m_live;
    state.geometry.orientation = state.geometry.orientation.mirroredHorizontally();
    setState(std::move(state), historyStep);
}

void ImageEditorView::setTiltRad(double tiltRad, bool historyStep)
{
    // clamp lets a NaN through, and since a NaN differs even from itself, each later comparison
    // would report a change.
    if (!m_history || std::isnan(tiltRad)) {
        return;
    }
    EditorState state = m_live;
    state.geometry.tiltRad = std::clamp(tiltRad, m_config.minTiltRad, m_config.maxTiltRad);
    // Goes through commitState rather than setState, so a drag that ends at the recorded angle
    // adds no step.
    if (historyStep) {
        m_live = state;
        commitState();
        setLive(m_live);
    } else {
        setState(std::move(state), false);
    }
}

void ImageEditorView::setCropRect(QRectF frameRect, bool historyStep)
{
    if (!m_history) {
        return;
    }
    const QRectF frame(QPointF(0, 0), QSizeF(m_picture.size()));
    // In an 800 x 600 picture, a 200 x 200 rectangle at (-50, 100) is cut to 150 x 200 at (0,
    // 100).
    QRectF crop = frameRect.normalized() & frame;
    // A crop under one pixel, or wholly outside the frame, is refused and the present one stays.
    if (crop.width() < 1.0 || crop.height() < 1.0) {
        return;
    }
    EditorState state = m_live;
    state.geometry.crop = crop;
    setState(std::move(state), historyStep);
}

void ImageEditorView::resetTool()
{
    if (!m_history) {
        return;
    }
    EditorState state = m_live;
    // Only the geometry goes back to how the tool found it; the layers stay. The reset is a step
    // of its own, so it can be undone.
    state.geometry = m_toolOpeningState.geometry;
    if (state != m_live || m_live != m_history->current()) {
        m_live = state;
        commitState();
        setLive(m_live);
    }
}

void ImageEditorView::setOwnTiltModeEnabled(bool enabled)
{
    m_ownTiltMode = enabled;
    Q_EMIT stateChanged();
}

// Paint.

QList<PaintModeEntry> ImageEditorView::paintModes() const
{
    const ImageEditorTexts& texts = m_config.texts;
    QList<PaintModeEntry> entries;
    // The order and any repeats follow the configuration.
    for (const PaintMode mode : m_config.paintModes) {
        switch (mode) {
        case PaintMode::FreeStyle:
            entries.append({QStringLiteral("gesture"), texts.freeStyle, mode});
            break;
        case PaintMode::Arrow:
            entries.append({QStringLiteral("north_east"), texts.arrow, mode});
            break;
        case PaintMode::Line:
            entries.append({QStringLiteral("horizontal_rule"), texts.line, mode});
            break;
        case PaintMode::Rectangle:
            entries.append({QStringLiteral("crop_square"), texts.rectangle, mode});
            break;
        case PaintMode::Circle:
            entries.append({QStringLiteral("radio_button_unchecked"), texts.circle, mode});
            break;
        case PaintMode::DashedLine:
            entries.append({QStringLiteral("more_horiz"), texts.dashedLine, mode});
            break;
        case PaintMode::Polygon:
            // Not offered.
            break;
        case PaintMode::Blur:
            entries.append({QStringLiteral("blur_on"), texts.blur, mode});
            break;
        case PaintMode::Pixelate:
            entries.append({QStringLiteral("grid_on"), texts.pixelate, mode});
            break;
        case PaintMode::Eraser:
            entries.append({QStringLiteral("auto_fix_normal"), texts.eraser, mode});
            break;
        }
    }
    return entries;
}

void ImageEditorView::setPaintMode(PaintMode mode)
{
    m_paintMode = mode;
    Q_EMIT stateChanged();
}

void ImageEditorView::setLineWidthPx(double widthPx)
{
    m_lineWidthPx = std::clamp(widthPx, 1.0, kMaxLineWidthPx);
    Q_EMIT stateChanged();
}

void ImageEditorView::setPaintOpacity(double opacity)
{
    // The lower limit keeps a stroke from becoming invisible.
    m_paintOpacity = std::clamp(opacity, 0.05, 1.0);
    Q_EMIT stateChanged();
}

void ImageEditorView::setPaintFill(bool fill)
{
    m_paintFill = fill;
    Q_EMIT stateChanged();
}

// Also called on resize to place the open sheet again. In a view 1000 wide with a canvas as wide,
// the sheet is 480 wide and starts at x = 260.
void ImageEditorView::openLineWidthSheet()
{
    m_lineWidthSheet->refresh();
    const int sheetWidth = std::min(480, m_canvas->width());
    const int sheetHeight = m_lineWidthSheet->sizeHint().height();
    const QPoint canvasBottom = m_canvas->geometry().bottomLeft();
    // QRect's bottom is the last row inside it, hence the + 1: a canvas ending at row 555 puts a
    // sheet 100 high at 456.
    m_lineWidthSheet->setGeometry((width() - sheetWidth) / 2, canvasBottom.y() - sheetHeight + 1,
                                  sheetWidth, sheetHeight);
    m_lineWidthSheet->show();
    m_lineWidthSheet->raise();
}

// Text.

QString ImageEditorView::text() const
{
    return m_textPanel->input()->toPlainText();
}

void ImageEditorView::setText(const QString& text)
{
    // Setting the same text again would reset the cursor and the input's own undo history.
    if (m_textPanel->input()->toPlainText() != text) {
        m_textPanel->input()->setPlainText(text);
    }
    m_canvas->invalidate();
    Q_EMIT stateChanged();
}

void ImageEditorView::toggleTextBackgroundMode()
{
    switch (m_textBackground) {
    case TextBackgroundMode::None:
        m_textBackground = TextBackgroundMode::Filled;
        break;
    case TextBackgroundMode::Filled:
        m_textBackground = TextBackgroundMode::Translucent;
        break;
    case TextBackgroundMode::Translucent:
        m_textBackground = TextBackgroundMode::None;
        break;
    }
    m_canvas->invalidate();
    Q_EMIT stateChanged();
}

void ImageEditorView::cycleTextAlignment()
{
    // Goes from centre to left to right and back to centre.
    m_textAlignment = m_textAlignment == Qt::AlignHCenter ? Qt::AlignLeft
                      : m_textAlignment == Qt::AlignLeft  ? Qt::AlignRight
                                                          : Qt::AlignHCenter;
    m_textPanel->refresh();
    m_canvas->invalidate();
    Q_EMIT stateChanged();
}

void ImageEditorView::setTextFontPx(double fontPx)
{
    // The layout scales by this size, so zero would flatten the text to nothing and a negative
    // value would turn it over.
    m_textFontPx = std::max(1.0, fontPx);
    m_canvas->invalidate();
    Q_EMIT stateChanged();
}

std::optional<TextLayer> ImageEditorView::pendingText() const
{
    if (m_tool != ImageEditorTool::Text || !isReady()) {
        return std::nullopt;
    }
    const QString written = text();
    // Text of spaces only counts as none, but otherwise the spaces are kept as typed.
    if (written.trimmed().isEmpty()) {
        return std::nullopt;
    }
    TextLayer layer;
    if (const auto* edited = m_editedText ? std::get_if<TextLayer>(m_editedText.get()) : nullptr) {
        // An existing text keeps its position, angle and transform; only what the tool sets is
        // overwritten below.
        layer = *edited;
    } else {
        // A new text starts upright in the middle of what is shown.
        layer.toPicture = m_canvas->pictureToWidget().inverted();
        // The centre is in canvas pixels, which toPicture carries into the picture. So the font
        // size is in screen pixels at the current view.
        layer.center = QRectF(m_canvas->rect()).center();
        layer.angleRad = 0.0;
    }
    layer.text = written;
    layer.color = m_textColor;
    layer.background = m_textBackground;
    layer.alignment = m_textAlignment;
    layer.fontPx = m_textFontPx;
    return layer;
}

QColor ImageEditorView::toolColor() const
{
    return m_tool == ImageEditorTool::Text ? m_textColor : m_paintColor;
}

void ImageEditorView::setToolColor(QColor color)
{
    // The text colour belongs to the text being written, so the canvas has to be repainted.
    if (m_tool == ImageEditorTool::Text) {
        m_textColor = color;
        m_canvas->invalidate();
    } else {
        m_paintColor = color;
    }
    Q_EMIT stateChanged();
}

// Output.

QImage ImageEditorView::renderOutput() const
{
    if (!isReady()) {
        return {};
    }
    // Runs on the calling thread, unlike doneEditing. It takes m_live, so unrecorded changes are
    // included, but a text still being written is not.
    return renderOutputPicture(m_picture, m_live, m_config.maxOutputSize);
}

QByteArray ImageEditorView::renderOutputJpeg() const
{
    return isReady() ? renderJpeg(m_picture, m_live, m_config.maxOutputSize, m_config.jpegQuality)
                     : QByteArray();
}

void ImageEditorView::showWaiting(const QString& text)
{
    m_waiting->setText(text);
    m_waiting->setGeometry(rect());
    m_waiting->show();
    m_waiting->raise();
}

void ImageEditorView::hideWaiting()
{
    m_waiting->hide();
}

} // namespace orvanta
