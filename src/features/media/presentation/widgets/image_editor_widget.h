#pragma once

#include "platform/state/state_notifier.h"
#include "platform/widgets/image_editor/color_bar.h"
#include "platform/widgets/image_editor/editor_state.h"
#include "platform/widgets/image_editor/image_editor_view.h"
#include "src/features/media/presentation/widgets/horizon_straightener_overlay.h"
#include "src/features/media/presentation/widgets/tilt_ruler_slider.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QTimer;
class QToolButton;

namespace orvanta {

// The retouching screen: the image editor on one picture, with the application's bars, texts
// and tilt tools.
//
// How a host page uses it:
//   auto* editor = new ImageEditorWidget(jpegBytes,
//       [](QByteArray edited) -> QCoro::Task<> { co_await upload(edited); },
//       [page]() { page->close(); }, page);
// - picture: the encoded picture to edit (JPEG as the server delivers it). Bytes that cannot
//   be decoded, or a picture too large to edit, show the reason in place of the picture.
// - onComplete: called once per "Sauvegarder" with the edited picture as JPEG (quality 100,
//   4:4:4, at most 2000 x 2000 px, transparent areas white). The screen shows its waiting
//   layer until the returned task finishes. A host that must keep the editor open after a
//   failure (a failed upload) catches the failure inside its task and reports it itself; a
//   task that throws leaves the editor open without the close request.
// - onClose: the request to close the screen. It follows right after onComplete returns, and
//   after "Retour" (once the user confirmed leaving unsaved changes). A host that closes
//   itself inside onComplete ignores the request that follows.
// The screen stores nothing and talks to no server.
class ImageEditorWidget : public QWidget {
    Q_OBJECT
public:
    using CompletionAction = std::function<QCoro::Task<>(QByteArray edited)>;
    using CloseAction = std::function<void()>;

    static inline const QString kTooSteepMessage =
        QStringLiteral("L'angle est trop grand (> 45°).");
    static constexpr int kHorizonSteps = 28;
    static constexpr int kHorizonStepMs = 18;

    ImageEditorWidget(QByteArray picture, CompletionAction onComplete, CloseAction onClose,
                      QWidget* parent);
    ~ImageEditorWidget() override;

    // The editor's settings and French texts as this screen opens it.
    static ImageEditorConfig editorConfig();

    ImageEditorView* editor() const { return m_editor; }
    bool horizonMode() const { return m_horizonMode; }
    bool rulerShown() const { return m_rulerShown->state(); }
    TiltRulerSlider* ruler() const { return m_ruler; }
    HorizonStraightenerOverlay* horizonOverlay() const { return m_horizon; }
    ColorBar* colorBar() const { return m_colorBar; }

    // "Sauvegarder" of the main bar; it is disabled while a save runs.
    QPushButton* saveButton() const { return m_saveButton; }
    // What "Sauvegarder" does: finishes editing, with the button disabled meanwhile. A
    // straightening under way is brought to its end first.
    QCoro::Task<> save();

    // The horizon tool's answer to a drawn line of the given angle in degrees.
    void applyHorizonAngle(double lineDegrees);
    // Whether a drawn horizon is still turning the picture.
    bool isStraightening() const { return m_straightening.has_value(); }
    // What "Annuler" does: during a straightening, takes back that straightening alone (the
    // tilt before it, horizon mode left); else the editor's undo.
    void undo();
    // What "Refaire" does: the editor's redo, after taking back a straightening under way.
    void redo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildChrome(ImageEditorTool tool, const ImageEditorSlots& chrome);
    void buildMainBars(const ImageEditorSlots& chrome);
    void buildCropBars(const ImageEditorSlots& chrome);
    void buildPaintBars(const ImageEditorSlots& chrome);
    void buildTextBars(const ImageEditorSlots& chrome);
    void buildColorPicker(const ImageEditorSlots& chrome);
    void addUndoRedo(QWidget* bar, QHBoxLayout* row);
    void refresh();
    void refreshCropOverlay();
    void setHorizonMode(bool on);
    void applyVerticalFlip();
    void animateRulerTilt(double startRad, double targetRad);
    void stepRulerTilt();
    // Stops a straightening under way: none of its steps is applied any more.
    void cancelTiltAnimation();
    // What every edit pressed during a straightening does first: stops it, puts back the tilt
    // from before it and leaves horizon mode, so that the edit applies to the earlier edits
    // alone and the crop can be dragged right after. Whether a straightening was under way.
    bool takeBackStraightening();
    // What applying or saving does first: a straightening under way ends at once as it would
    // after its last step (the tilt at its target as one history step, horizon mode left),
    // unless an edit made since its last step overtook it.
    void completeStraightening();
    // Whether an edit (a tool applied, an undo, the ruler moved, anything) came after the last
    // step of the straightening under way.
    bool straighteningOvertaken() const;
    // The straightening's last step.
    void finishStraightening();

    CompletionAction m_onComplete;
    CloseAction m_onClose;
    ImageEditorView* m_editor = nullptr;
    bool m_horizonMode = false;
    // The straightening under way, with what its last step left in the editor: an edit made
    // since (a tool applied, an undo, the ruler moved, anything) ends it before its next step.
    struct Straightening {
        double startRad = 0.0;
        double targetRad = 0.0;
        double beforeRad = 0.0; // the tilt before the first of straightenings run back to back
        int step = 0;
        EditorState left;
        ImageEditorTool tool = ImageEditorTool::CropRotate;
        int historyPosition = 0;
        int historyLength = 0;
    };
    std::optional<Straightening> m_straightening;
    QTimer* m_straighteningTimer = nullptr;
    std::shared_ptr<StateNotifier<bool>> m_rulerShown;
    StateSubscription m_rulerSubscription;

    // The widgets of the open tool, refreshed on every change.
    QPointer<QPushButton> m_saveButton;
    QPointer<QToolButton> m_undo;
    QPointer<QToolButton> m_redo;
    QPointer<QToolButton> m_tiltButton;
    QPointer<QToolButton> m_regleButton;
    QList<QPointer<QToolButton>> m_modeButtons;
    QPointer<QWidget> m_cropOverlay;
    QPointer<TiltRulerSlider> m_ruler;
    QPointer<HorizonStraightenerOverlay> m_horizon;
    QPointer<ColorBar> m_colorBar;
    int m_overlayKind = -1;
};

} // namespace orvanta
