#pragma once

#include "platform/widgets/image_editor/editor_history.h"
#include "platform/widgets/image_editor/image_editor_config.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace orvanta {

class EditorCanvas;
class EditorLineWidthSheet;
class EditorTextPanel;
class EditorWaitingOverlay;

// A picture editor: crop and rotate with a tilt, mirror, paint, text layers, one undo history
// across the tools, and the edited picture handed back as JPEG bytes. The host supplies the
// bars of every tool through ImageEditorHooks::buildChrome and drives the tools through the
// operations below; the view tells it of every change through stateChanged.
//
// Coordinates: the picture's own pixels, upright. The tilt turns the picture inside its frame;
// the crop rectangle lies in that frame; the orientation (quarter turns, mirror) applies last.
// A tilted picture never shows the corners it uncovers: what is drawn and handed back is the
// part of the crop the tilted picture covers (coveredCrop).
class ImageEditorView : public QWidget {
    Q_OBJECT
public:
    ImageEditorView(ImageEditorConfig config, ImageEditorHooks hooks, QWidget* parent);
    ~ImageEditorView() override;

    const ImageEditorConfig& config() const { return m_config; }

    // Decodes the picture on a worker and shows it; a picture that cannot be decoded shows the
    // reason in place of the picture (see loadError).
    void openPicture(QByteArray bytes);
    bool isReady() const { return m_history != nullptr; }
    QString loadError() const { return m_loadError; }
    QSize pictureSize() const { return m_picture.size(); }
    const QImage& picture() const { return m_picture; }

    // Tools.
    ImageEditorTool currentTool() const { return m_tool; }
    void openCropRotateTool();
    void openPaintTool();
    // Opens the text tool on a new text, or on the given text layer to change it.
    void openTextTool(EditorLayerPtr editedLayer = nullptr);
    // Leaves the tool and undoes what was done in it.
    void closeTool();
    // Leaves the tool and keeps what was done in it.
    void applyTool();

    // Asks the host to close, after a confirmation when there are changes.
    QCoro::Task<> closeEditor();
    // Renders the edited picture, hands it to the host and waits, then asks the host to close.
    QCoro::Task<> doneEditing();
    bool isBusy() const { return m_busy; }

    // History.
    void undo();
    void redo();
    int historyPosition() const;
    int historyLength() const;
    bool canUndo() const;
    bool canRedo() const;
    bool hasChanges() const;

    // The state shown (it may hold a change not yet recorded as a history step).
    const EditorState& state() const { return m_live; }
    // Replaces the state shown, as one history step or not.
    void setState(EditorState state, bool historyStep);
    void addLayer(EditorLayer layer);
    EditorLayerPtr replaceLayer(const EditorLayerPtr& existing, EditorLayer layer,
                                bool historyStep);
    void removeLayer(const EditorLayerPtr& existing);
    // Records the state shown as a history step when it differs from the last one.
    void commitState();

    // Crop-and-rotate tool.
    // Each is one history step unless told otherwise (to join it to the next one).
    void rotateQuarterTurn(bool historyStep = true);
    void flipHorizontally(bool historyStep = true);
    double tiltRad() const { return m_live.geometry.tiltRad; }
    void setTiltRad(double tiltRad, bool historyStep);
    void setCropRect(QRectF frameRect, bool historyStep);
    // Puts the geometry back as it was when the tool opened (one history step).
    void resetTool();
    // The view's own tilt gesture (the mouse wheel over the picture).
    bool ownTiltModeEnabled() const { return m_ownTiltMode; }
    void setOwnTiltModeEnabled(bool enabled);

    // Paint tool.
    QList<PaintModeEntry> paintModes() const;
    PaintMode paintMode() const { return m_paintMode; }
    void setPaintMode(PaintMode mode);
    QColor paintColor() const { return m_paintColor; }
    double lineWidthPx() const { return m_lineWidthPx; }
    void setLineWidthPx(double widthPx);
    double paintOpacity() const { return m_paintOpacity; }
    void setPaintOpacity(double opacity);
    bool paintFill() const { return m_paintFill; }
    void setPaintFill(bool fill);
    void openLineWidthSheet();

    // Text tool.
    QString text() const;
    void setText(const QString& text);
    TextBackgroundMode textBackgroundMode() const { return m_textBackground; }
    void toggleTextBackgroundMode();
    Qt::AlignmentFlag textAlignment() const { return m_textAlignment; }
    void cycleTextAlignment();
    double textFontPx() const { return m_textFontPx; }
    void setTextFontPx(double fontPx);
    // The text being written, as it would be placed.
    std::optional<TextLayer> pendingText() const;

    // The colour of the open tool (paint or text).
    QColor toolColor() const;
    void setToolColor(QColor color);

    // The edited picture at its output size, and as the JPEG bytes handed back.
    QImage renderOutput() const;
    QByteArray renderOutputJpeg() const;

    EditorCanvas* canvas() const { return m_canvas; }
    EditorTextPanel* textPanel() const { return m_textPanel; }
    EditorLineWidthSheet* lineWidthSheet() const { return m_lineWidthSheet; }
    EditorWaitingOverlay* waitingOverlay() const { return m_waiting; }
    const ImageEditorSlots& chromeSlots() const { return m_slots; }

Q_SIGNALS:
    // Any change of the state shown, the history, the tool or a tool's settings.
    void stateChanged();
    void toolChanged(orvanta::ImageEditorTool tool);
    void pictureReady();
    void pictureFailed(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setTool(ImageEditorTool tool);
    void rebuildChrome();
    void setLive(EditorState state);
    void pushLive();
    void showWaiting(const QString& text);
    void hideWaiting();
    void restoreToolOpening();
    QCoro::Task<> decode(QByteArray bytes);

    ImageEditorConfig m_config;
    ImageEditorHooks m_hooks;
    QImage m_picture;
    QImage m_displayPicture;
    QString m_loadError;
    std::unique_ptr<EditorHistory<EditorState>> m_history;
    EditorState m_live;

    ImageEditorTool m_tool = ImageEditorTool::Main;
    EditorState m_toolOpeningState;
    int m_toolOpeningPosition = 0;
    int m_toolOpeningDropped = 0;
    EditorLayerPtr m_editedText;
    bool m_ownTiltMode = true;
    bool m_busy = false;

    PaintMode m_paintMode = PaintMode::FreeStyle;
    QColor m_paintColor;
    double m_lineWidthPx = 4.0;
    double m_paintOpacity = 1.0;
    bool m_paintFill = false;
    QColor m_textColor;
    TextBackgroundMode m_textBackground = TextBackgroundMode::None;
    Qt::AlignmentFlag m_textAlignment = Qt::AlignHCenter;
    double m_textFontPx = 32.0;

    QVBoxLayout* m_column = nullptr;
    ImageEditorSlots m_slots;
    EditorCanvas* m_canvas = nullptr;
    EditorTextPanel* m_textPanel = nullptr;
    EditorLineWidthSheet* m_lineWidthSheet = nullptr;
    EditorWaitingOverlay* m_waiting = nullptr;

    friend class EditorCanvas;
};

} // namespace orvanta
