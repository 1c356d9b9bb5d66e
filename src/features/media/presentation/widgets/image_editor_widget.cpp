/*
 * Puts the app's own bars and overlays around a picture editor view, and adds a tilt ruler and an
 * animated straightening along a drawn horizon line. The view asks for its bars through the
 * buildChrome hook; that drops the pointers to the previous widgets, fills the slots for the tool
 * and ends in refresh, which also runs on each stateChanged. Tilt goes from the ruler or the
 * horizon line into the view and comes back to the ruler through refresh. A straightening lives in
 * m_straightening while a timer steps it, so an action that edits, applies or saves must first
 * complete, take back or cancel it.
 */
#include "src/features/media/presentation/widgets/image_editor_widget.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/back_action.h"
#include "platform/widgets/image_editor/color_bar.h"
#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/media/presentation/widgets/horizon_straightener_overlay.h"
#include "src/features/media/presentation/widgets/tilt_arithmetic.h"
#include "src/features/media/presentation/widgets/tilt_ruler_slider.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace orvanta {

namespace {
constexpr int kBarHeightPx = 56;
constexpr int kCropBarMaxWidthPx = 500;
constexpr int kPaintBarMaxWidthPx = 600;
// Up to this window width the paint bar takes all the width it gets; above it the bar is capped,
// see buildPaintBars.
constexpr int kPaintBarUnboundedUpToPx = 660;
constexpr int kPaintModeWidthPx = 80;
constexpr int kRightGapPx = 12;
constexpr int kDimmedAlpha = 80;
constexpr int kColorBarInsetPx = 12;
constexpr int kColorBarReservePx = 36;
const QColor kInactiveModeColor = QColor::fromRgba(0xFFEEEEEE);

// What lies over the crop area. m_overlayKind also takes -1, which equals none of these and so
// forces the next refreshCropOverlay to build.
enum OverlayKind { kNoOverlay = 0, kRulerOverlay = 1, kHorizonOverlay = 2 };

double degreesOf(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

double radiansOf(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

QString barStyle()
{
    return QStringLiteral("background: black;");
}

// Fills a slot with one black bar and returns it for the caller to lay out. The slot must not have
// a layout yet, since a widget holds only one. The style rule names the bar's object, so the
// background does not pass to the buttons inside, and WA_StyledBackground makes a plain QWidget
// paint it.
QWidget* blackBar(QWidget* slot, const char* name)
{
    auto* column = new QVBoxLayout(slot);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(slot);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(
        QStringLiteral("QWidget#%1 { %2 }").arg(QString::fromLatin1(name), barStyle()));
    column->addWidget(bar);
    return bar;
}

QToolButton* iconButton(QWidget* parent, const char* name, const QString& icon, int iconPx,
                        const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(MaterialIcons::icon(icon, iconPx, Qt::white));
    button->setIconSize(QSize(iconPx, iconPx));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The radius of 20 in the style below is half this side, which makes the hover background a
    // circle.
    button->setFixedSize(40, 40);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 20px; background: transparent; }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 30); }"));
    return button;
}

// An icon above a 10 px label, in one colour.
QToolButton* labelledButton(QWidget* parent, const QString& name, const QString& icon,
                            const QString& label)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(label);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(22, 22));
    // Kept on the button so that paintButton can draw the same icon again in another colour. Until
    // paintButton has run, the button has no icon.
    button->setProperty("iconName", icon);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumWidth(56);
    return button;
}

// Draws icon and label again in one colour. Null is accepted because refresh passes the tilt and
// horizon buttons whatever the tool, and these are set only while the crop bars are built.
void paintButton(QToolButton* button, const QColor& color)
{
    if (!button) {
        return;
    }
    button->setIcon(MaterialIcons::icon(button->property("iconName").toString(), 22, color));
    // HexArgb keeps the alpha of the colour; Qt style sheets read eight digits as #AARRGGBB.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent;"
                                         " color: %1; font-size: 10px; padding: 2px 6px; }")
                              .arg(color.name(QColor::HexArgb)));
}

QPushButton* textButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: transparent; border: none; font-size: 14px;"
        " font-weight: 600; padding: 8px 12px; border-radius: 18px; }"
        "QPushButton:hover { background: rgba(255, 255, 255, 30); }"));
    return button;
}

// A bottom bar whose row of buttons scrolls sideways when it does not fit, with its scroll bar
// along the top edge. The row spans at least min(available width, minWidthPx) and spaces its
// buttons evenly.
class ScrollingButtonBar : public QWidget {
public:
    // Both functions are asked again on each resize with the widget's full width: maxWidth caps
    // the centred bar, minRowWidth gives the least width of the row inside it.
    ScrollingButtonBar(QWidget* parent, std::function<int(int availablePx)> minRowWidth,
                       std::function<int(int availablePx)> maxWidth)
        : QWidget(parent)
        , m_minRowWidth(std::move(minRowWidth))
        , m_maxWidth(std::move(maxWidth))
    {
        setFixedHeight(kBarHeightPx);
        m_scrollBar = new QScrollBar(Qt::Horizontal, this);
        m_scrollBar->setFixedHeight(3);
        m_scrollBar->setStyleSheet(QStringLiteral(
            "QScrollBar { background: transparent; border: none; height: 3px; }"
            "QScrollBar::handle { background: rgba(255,255,255,120); border-radius: 1px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"));
        m_area = new QScrollArea(this);
        m_area->setFrameShape(QFrame::NoFrame);
        m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_area->setWidgetResizable(true);
        m_area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget"
                                             " { background: black; }"));
        m_row = new QWidget(m_area);
        m_rowLayout = new QHBoxLayout(m_row);
        m_rowLayout->setContentsMargins(0, 0, 0, 0);
        m_rowLayout->setSpacing(0);
        m_area->setWidget(m_row);
        QScrollBar* inner = m_area->horizontalScrollBar();
        // The area's own scroll bar is switched off but still holds the range, so the thin bar
        // copies range and page step from it and shows itself only when there is something to
        // scroll.
        connect(inner, &QScrollBar::rangeChanged, m_scrollBar, [this](int minimum, int maximum) {
            m_scrollBar->setRange(minimum, maximum);
            m_scrollBar->setPageStep(m_area->viewport()->width());
            m_scrollBar->setVisible(maximum > minimum);
        });
        // The two bars drive each other. This does not loop, because a scroll bar emits
        // valueChanged only when its value really changes.
        connect(inner, &QScrollBar::valueChanged, m_scrollBar, &QScrollBar::setValue);
        connect(m_scrollBar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
        m_scrollBar->hide();
    }

    void addButton(QWidget* button)
    {
        // One stretch before the first button and one after each of them: the seven crop buttons
        // share the spare width in eight equal gaps.
        if (m_rowLayout->count() == 0) {
            m_rowLayout->addStretch(1);
        }
        m_rowLayout->addWidget(button);
        m_rowLayout->addStretch(1);
    }

    QScrollBar* topScrollBar() const { return m_scrollBar; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const int available = width();
        // For the crop bar at 800 px available, the bar is 500 px wide, starts at 150 and its row
        // is at least 500 px. At 400 px available, the bar starts at 0 and both widths are 400.
        const int barWidth = std::min(available, m_maxWidth(available));
        const int left = (available - barWidth) / 2;
        m_scrollBar->setGeometry(left, 0, barWidth, 3);
        m_area->setGeometry(left, 0, barWidth, height());
        m_row->setMinimumWidth(std::min(barWidth, m_minRowWidth(available)));
    }

private:
    std::function<int(int)> m_minRowWidth;
    std::function<int(int)> m_maxWidth;
    QScrollBar* m_scrollBar = nullptr;
    QScrollArea* m_area = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
};

// The strip under the tilt ruler: transparent at the top, darker towards the bottom.
class RulerStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0.0, QColor(0, 0, 0, 0));
        // Alpha 77 is about 30 % of 255, and 153 below is 60 %.
        gradient.setColorAt(0.5, QColor(0, 0, 0, 77));
        gradient.setColorAt(1.0, QColor(0, 0, 0, 153));
        painter.fillRect(rect(), gradient);
    }
};
} // namespace

// Gathers the texts, colours and limits the view is created with. Several labels of the bars, such
// as "Retour" and "Appliquer", are written again in the build methods below, so a change of
// wording may be needed in both places.
ImageEditorConfig ImageEditorWidget::editorConfig()
{
    ImageEditorConfig config;
    ImageEditorTexts& texts = config.texts;
    texts.paintTitle = QStringLiteral("Dessin");
    texts.zoom = QStringLiteral("Zoom");
    texts.freeStyle = QStringLiteral("Dessin libre");
    texts.arrow = QStringLiteral("Flèche");
    texts.line = QStringLiteral("Ligne");
    texts.rectangle = QStringLiteral("Rectangle");
    texts.circle = QStringLiteral("Cercle");
    texts.dashedLine = QStringLiteral("Ligne pointillée");
    texts.polygon = QStringLiteral("Polygone");
    texts.blur = QStringLiteral("Flou");
    texts.pixelate = QStringLiteral("Pixeliser");
    texts.eraser = QStringLiteral("Gomme");
    texts.lineWidth = QStringLiteral("Épaisseur de ligne");
    texts.toggleFill = QStringLiteral("Remplir/Vider");
    texts.changeOpacity = QStringLiteral("Changer l'opacité");
    texts.opacity = QStringLiteral("Opacité");
    texts.color = QStringLiteral("Couleur");
    texts.strokeWidth = QStringLiteral("Épaisseur");
    texts.fill = QStringLiteral("Remplir");
    texts.undo = QStringLiteral("Annuler");
    texts.redo = QStringLiteral("Refaire");
    texts.done = QStringLiteral("Appliquer");
    texts.back = QStringLiteral("Retour");
    texts.more = QStringLiteral("More");
    texts.textInputHint = QStringLiteral("Saisissez votre texte");
    texts.textTitle = QStringLiteral("Texte");
    texts.textAlign = QStringLiteral("Alignement du texte");
    texts.fontSize = QStringLiteral("Taille de police");
    texts.backgroundMode = QStringLiteral("Mode arrière-plan");
    texts.removeLayer = QStringLiteral("Supprimer");
    texts.editLayer = QStringLiteral("Modifier");
    texts.rotateScaleLayer = QStringLiteral("Tourner et redimensionner");
    texts.cropRotateBack = QStringLiteral("Retour");
    texts.applyingChanges = QStringLiteral("Application des modifications...");
    texts.pleaseWait = QStringLiteral("Please wait...");
    texts.closeWarningTitle = QStringLiteral("Modifications non sauvegardées");
    texts.closeWarningMessage = QStringLiteral("Vous avez des modifications non sauvegardées. "
                                               "Voulez-vous vraiment quitter sans sauvegarder ?");
    texts.closeWarningCancel = QStringLiteral("Annuler");
    texts.closeWarningConfirm = QStringLiteral("Quitter");

    config.theme.background = Qt::black;
    config.theme.surface = QColor::fromRgba(0xFF212121);
    config.theme.onSurface = Qt::white;
    config.theme.secondaryText = QColor(255, 255, 255, 179);
    config.theme.primary = AppThemeData::primary();
    config.theme.activeItem = AppColorScheme::activeItemColor();
    config.historyLimitSteps = 1000;
    config.maxOutputSize = QSize(2000, 2000);
    config.jpegQuality = 100;
    config.minTiltRad = -kMaxTiltRad;
    config.maxTiltRad = kMaxTiltRad;
    config.rotateCounterClockwise = true;
    return config;
}

ImageEditorWidget::ImageEditorWidget(QByteArray picture, CompletionAction onComplete,
                                     CloseAction onClose, QWidget* parent)
    : QWidget(parent)
    , m_onComplete(std::move(onComplete))
    , m_onClose(std::move(onClose))
    , m_rulerShown(std::make_shared<StateNotifier<bool>>(false))
{
    setObjectName(QStringLiteral("ImageEditorWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#ImageEditorWidget { background: black; }"));
    // The hooks hold this guarded pointer and not a bare this, so a hook called after the widget
    // is gone does nothing.
    QPointer<ImageEditorWidget> self(this);
    ImageEditorHooks hooks;
    hooks.onImageEditingComplete = [self](QByteArray bytes) -> QCoro::Task<> {
        if (self && self->m_onComplete) {
            // The action is copied into the coroutine's frame, so the running task does not depend
            // on m_onComplete if the widget is destroyed during the wait. Nothing after the
            // co_await touches self.
            const CompletionAction action = self->m_onComplete;
            QCoro::Task<> handing = action(std::move(bytes));
            co_await std::move(handing);
        }
    };
    hooks.onCloseEditor = [self]() {
        if (self && self->m_onClose) {
            self->m_onClose();
        }
    };
    hooks.buildChrome = [self](ImageEditorTool tool, const ImageEditorSlots& chrome) {
        if (self) {
            self->buildChrome(tool, chrome);
        }
    };
    hooks.onError = [self](const QString& message) {
        if (self) {
            SnackbarController::showErrorSnackbar(
                self, message, QStringLiteral("L'image modifiée n'a pas pu être créée"));
        }
    };
    m_editor = new ImageEditorView(editorConfig(), std::move(hooks), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_editor);
    // A change of m_rulerShown swaps the crop overlay through this subscription. m_horizonMode is
    // a plain flag without a notifier, so code that changes it must go through setHorizonMode or
    // call refresh afterwards.
    m_rulerSubscription = StateSubscription(m_rulerShown, [this](bool) { refreshCropOverlay(); });
    m_straighteningTimer = new QTimer(this);
    m_straighteningTimer->setInterval(kHorizonStepMs);
    connect(m_straighteningTimer, &QTimer::timeout, this, &ImageEditorWidget::stepRulerTilt);
    connect(m_editor, &ImageEditorView::stateChanged, this, &ImageEditorWidget::refresh);
    connect(m_editor, &ImageEditorView::pictureFailed, this, [this](const QString& message) {
        SnackbarController::showErrorSnackbar(this, message);
    });
    // Comes last, so that stateChanged and pictureFailed are already connected when the picture is
    // opened.
    m_editor->openPicture(std::move(picture));
}

// Brings a running straightening to its end, then waits for the view to finish editing. The save
// button is off in the meantime, so a second click cannot start a second save.
QCoro::Task<> ImageEditorWidget::save()
{
    QPointer<ImageEditorWidget> self(this);
    // "Sauvegarder" stays off until the host has taken the picture (or failed to).
    QPointer<QPushButton> button = m_saveButton;
    if (button) {
        button->setEnabled(false);
    }
    // What is saved is the picture with a straightening under way brought to its end.
    completeStraightening();
    QCoro::Task<> saving = m_editor->doneEditing();
    co_await std::move(saving);
    // During the wait the widget may be destroyed or the main bar rebuilt with another save
    // button, so both pointers are checked, and only the button that was switched off here is
    // switched on again.
    if (self && button) {
        button->setEnabled(true);
    }
}

ImageEditorWidget::~ImageEditorWidget() = default;

// Builds the bars of one tool into the slots. The pointers to the previous bars are cleared first,
// so a refresh in between finds null and skips them; a tool that lacks a button simply leaves its
// pointer null.
void ImageEditorWidget::buildChrome(ImageEditorTool tool, const ImageEditorSlots& chrome)
{
    m_undo.clear();
    m_redo.clear();
    m_tiltButton.clear();
    m_regleButton.clear();
    m_modeButtons.clear();
    m_cropOverlay.clear();
    m_ruler.clear();
    m_horizon.clear();
    m_colorBar.clear();
    // Without this, reopening the crop tool with the same kind as before would look up to date,
    // and its overlay would stay unbuilt.
    m_overlayKind = -1;
    switch (tool) {
    case ImageEditorTool::Main:
        buildMainBars(chrome);
        break;
    case ImageEditorTool::CropRotate:
        // Each opening starts with neither tilt tool shown.
        m_horizonMode = false;
        // m_cropOverlay is still null here, so the refreshCropOverlay this may trigger returns at
        // once. The overlay is built by the refresh that closes buildChrome.
        m_rulerShown->setState(false);
        buildCropBars(chrome);
        break;
    case ImageEditorTool::Paint:
        buildPaintBars(chrome);
        break;
    case ImageEditorTool::Text:
        buildTextBars(chrome);
        break;
    }
    // Needed even when no state changed: it gives the paint mode buttons their icons and colours
    // and builds the crop overlay.
    refresh();
}

void ImageEditorWidget::buildMainBars(const ImageEditorSlots& chrome)
{
    QWidget* appBar = blackBar(chrome.appBar, "MainAppBar");
    auto* row = new QHBoxLayout(appBar);
    row->setContentsMargins(8, 0, kRightGapPx, 0);
    QToolButton* back = iconButton(appBar, "BackButton", QStringLiteral("arrow_back"), 24,
                                   QStringLiteral("Retour"));
    markAsBackAction(back);
    auto* save = new QPushButton(QStringLiteral("Sauvegarder"), appBar);
    save->setObjectName(QStringLiteral("SaveButton"));
    save->setCursor(Qt::PointingHandCursor);
    save->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 20px; padding: 9px 22px; font-size: 14px;"
                       " font-weight: 600; }"
                       "QPushButton:hover { background: %2; }")
            .arg(AppThemeData::primary().name(), AppThemeData::primary().lighter(115).name()));
    row->addWidget(back);
    row->addStretch(1);
    row->addWidget(save);
    // closeEditor and save are coroutines, and a click handler cannot await them, so they are
    // started through fireAndForget.
    connect(back, &QToolButton::clicked, this,
            [this]() { fireAndForget(m_editor->closeEditor()); });
    m_saveButton = save;
    connect(save, &QPushButton::clicked, this, [this]() { fireAndForget(this->save()); });

    QWidget* bottom = blackBar(chrome.bottomBar, "MainBottomBar");
    auto* tools = new QHBoxLayout(bottom);
    tools->setContentsMargins(0, 8, 0, 8);
    tools->addStretch(1);
    QToolButton* crop = iconButton(bottom, "CropToolButton", QStringLiteral("crop_rotate"), 20,
                                   QStringLiteral("Rogner / Tourner"));
    QToolButton* paint = iconButton(bottom, "PaintToolButton", QStringLiteral("draw"), 24,
                                    QStringLiteral("Dessiner"));
    QToolButton* text = iconButton(bottom, "TextToolButton", QStringLiteral("text_fields"), 24,
                                   QStringLiteral("Texte"));
    for (QToolButton* button : {crop, paint, text}) {
        tools->addWidget(button);
    }
    tools->addStretch(1);
    connect(crop, &QToolButton::clicked, m_editor, &ImageEditorView::openCropRotateTool);
    connect(paint, &QToolButton::clicked, m_editor, &ImageEditorView::openPaintTool);
    connect(text, &QToolButton::clicked, m_editor, [this]() { m_editor->openTextTool(); });
}

// Shared by the crop and paint bars. The clicks go to this class's undo and redo and not straight
// to the view, so that a running straightening is dealt with first. The buttons stay enabled when
// there is nothing to undo or redo; refresh only dims their icons.
void ImageEditorWidget::addUndoRedo(QWidget* bar, QHBoxLayout* row)
{
    m_undo = iconButton(bar, "UndoButton", QStringLiteral("undo"), 24, QStringLiteral("Annuler"));
    m_redo = iconButton(bar, "RedoButton", QStringLiteral("redo"), 24, QStringLiteral("Refaire"));
    row->addWidget(m_undo);
    row->addWidget(m_redo);
    connect(m_undo, &QToolButton::clicked, this, &ImageEditorWidget::undo);
    connect(m_redo, &QToolButton::clicked, this, &ImageEditorWidget::redo);
}

// Every button here has to settle what happens to a running straightening. Apply completes it,
// Back and Reset cancel it, and Rotate and both flips take it back first. Tilt and Règle leave it
// running and only switch the overlay. A new button that edits the picture needs the same
// decision, or its edit is made on a half-run tilt.
void ImageEditorWidget::buildCropBars(const ImageEditorSlots& chrome)
{
    QWidget* appBar = blackBar(chrome.appBar, "CropAppBar");
    auto* row = new QHBoxLayout(appBar);
    row->setContentsMargins(8, 0, kRightGapPx, 0);
    row->addStretch(1);
    addUndoRedo(appBar, row);
    QPushButton* apply = textButton(appBar, "ApplyButton", QStringLiteral("Appliquer"));
    row->addWidget(apply);
    connect(apply, &QPushButton::clicked, this, [this]() {
        // A straightening under way is applied as it would end: the horizon drawn comes level.
        completeStraightening();
        m_editor->applyTool();
    });

    auto* bottomColumn = new QVBoxLayout(chrome.bottomBar);
    bottomColumn->setContentsMargins(0, 0, 0, 0);
    auto* bar = new ScrollingButtonBar(
        chrome.bottomBar, [](int available) { return std::min(available, kCropBarMaxWidthPx); },
        [](int) { return kCropBarMaxWidthPx; });
    bar->setObjectName(QStringLiteral("CropBottomBar"));
    chrome.bottomBar->setStyleSheet(QStringLiteral("background: black;"));
    bottomColumn->addWidget(bar);
    const ImageEditorTexts& texts = m_editor->config().texts;
    struct Entry {
        const char* name;
        const char* icon;
        QString label;
        std::function<void()> action;
    };
    // The order of this table is the order of the buttons from left to right.
    const Entry entries[] = {
        {"CropBackButton", "arrow_back", texts.cropRotateBack,
         [this]() {
             cancelTiltAnimation();
             m_editor->closeTool();
         }},
        {"RotateButton", "rotate_90_degrees_ccw", QStringLiteral("Rotate"),
         [this]() {
             // Puts the tilt back to what it was before the horizon was drawn, so the turn is made
             // on that tilt and not on an intermediate step.
             takeBackStraightening();
             m_editor->rotateQuarterTurn();
         }},
        {"FlipButton", "flip", QStringLiteral("Flip"),
         [this]() {
             takeBackStraightening();
             m_editor->flipHorizontally();
         }},
        {"FlipVButton", "swap_vert", QStringLiteral("Flip V"),
         [this]() {
             takeBackStraightening();
             applyVerticalFlip();
         }},
        {"TiltButton", "video_stable", QStringLiteral("Tilt"),
         [this]() {
             // Ruler and horizon exclude each other: this button ends the horizon mode, and the
             // Règle button below hides the ruler.
             m_horizonMode = false;
             m_rulerShown->setState(!m_rulerShown->state());
             refresh();
         }},
        {"RegleButton", "straighten", QStringLiteral("Règle"),
         [this]() {
             // If the ruler is shown, it still wins in refreshCropOverlay at this point, so the
             // overlay stays as it is. It changes to the horizon layer when the ruler state goes
             // to false below.
             setHorizonMode(!m_horizonMode);
             if (m_horizonMode) {
                 m_rulerShown->setState(false);
             }
             m_editor->setOwnTiltModeEnabled(false);
             refresh();
         }},
        {"ResetButton", "restore", QStringLiteral("Reset"),
         [this]() {
             cancelTiltAnimation();
             m_editor->resetTool();
             m_horizonMode = false;
             m_rulerShown->setState(false);
             refresh();
         }},
    };
    for (const Entry& entry : entries) {
        QToolButton* button = labelledButton(bar, QString::fromLatin1(entry.name),
                                             QString::fromLatin1(entry.icon), entry.label);
        paintButton(button, Qt::white);
        // The back entry is recognised by its label, so no other entry may carry the same text.
        if (entry.label == texts.cropRotateBack) {
            markAsBackAction(button);
        }
        // The table ends with this method while the clicks come later, so each connection needs
        // its own copy of the action.
        const std::function<void()> action = entry.action;
        connect(button, &QToolButton::clicked, this, [action]() { action(); });
        bar->addButton(button);
        if (QLatin1String(entry.name) == QLatin1String("TiltButton")) {
            m_tiltButton = button;
        } else if (QLatin1String(entry.name) == QLatin1String("RegleButton")) {
            m_regleButton = button;
        }
    }

    // From here on refreshCropOverlay can fill the overlay; before, its null check made it return.
    m_cropOverlay = chrome.overlay;
}

void ImageEditorWidget::buildPaintBars(const ImageEditorSlots& chrome)
{
    QWidget* appBar = blackBar(chrome.appBar, "PaintAppBar");
    auto* row = new QHBoxLayout(appBar);
    row->setContentsMargins(8, 0, kRightGapPx, 0);
    row->addStretch(1);
    QToolButton* width = iconButton(appBar, "LineWidthButton", QStringLiteral("line_weight"), 24,
                                    QStringLiteral("Épaisseur de ligne"));
    row->addWidget(width);
    connect(width, &QToolButton::clicked, m_editor, &ImageEditorView::openLineWidthSheet);
    addUndoRedo(appBar, row);
    QPushButton* apply = textButton(appBar, "ApplyButton", QStringLiteral("Appliquer"));
    row->addWidget(apply);
    connect(apply, &QPushButton::clicked, m_editor, &ImageEditorView::applyTool);

    const QList<PaintModeEntry> modes = m_editor->paintModes();
    // With fewer than two modes there is nothing to choose, so the bottom bar is left out,
    // together with the back button it holds.
    if (modes.size() >= 2) {
        auto* bottomColumn = new QVBoxLayout(chrome.bottomBar);
        bottomColumn->setContentsMargins(0, 0, 0, 0);
        chrome.bottomBar->setStyleSheet(QStringLiteral("background: black;"));
        const int count = static_cast<int>(modes.size());
        QPointer<ImageEditorWidget> self(this);
        auto* bar = new ScrollingButtonBar(
            chrome.bottomBar,
            [self](int) {
                const int windowWidth = self ? self->window()->width() : 0;
                return std::min(windowWidth, kPaintBarMaxWidthPx);
            },
            [self, count](int available) {
                // The limit follows the window's width. At 660 px or less the bar takes all it
                // gets. In an 800 px window, 5 modes give max(600, 400) = 600, and 12 modes give
                // max(600, 960) = 960, which ScrollingButtonBar then cuts to the width available.
                const int windowWidth = self ? self->window()->width() : available;
                if (windowWidth <= kPaintBarUnboundedUpToPx) {
                    return available;
                }
                return std::max(std::min(windowWidth, kPaintBarMaxWidthPx),
                                kPaintModeWidthPx * count);
            });
        bar->setObjectName(QStringLiteral("PaintBottomBar"));
        bottomColumn->addWidget(bar);
        QToolButton* back = labelledButton(bar, QStringLiteral("PaintBackButton"),
                                           QStringLiteral("arrow_back"), QStringLiteral("Retour"));
        paintButton(back, Qt::white);
        markAsBackAction(back);
        connect(back, &QToolButton::clicked, m_editor, &ImageEditorView::closeTool);
        bar->addButton(back);
        for (int index = 0; index < count; ++index) {
            const PaintModeEntry& entry = modes.at(index);
            QToolButton* button = labelledButton(bar, QStringLiteral("PaintMode_%1").arg(index),
                                                 entry.iconName, entry.label);
            const PaintMode mode = entry.mode;
            // refresh compares this with the view's current mode to find the button to highlight.
            // The value is an int because refresh reads it back with toInt.
            button->setProperty("paintMode", static_cast<int>(mode));
            connect(button, &QToolButton::clicked, m_editor,
                    [this, mode]() { m_editor->setPaintMode(mode); });
            bar->addButton(button);
            m_modeButtons.append(button);
        }
    }
    buildColorPicker(chrome);
}

// This tool gets no undo or redo buttons and no bottom bar, so m_undo and m_redo stay null and
// refresh passes over them.
void ImageEditorWidget::buildTextBars(const ImageEditorSlots& chrome)
{
    QWidget* appBar = blackBar(chrome.appBar, "TextAppBar");
    auto* row = new QHBoxLayout(appBar);
    row->setContentsMargins(8, 0, kRightGapPx, 0);
    row->addStretch(1);
    QToolButton* background =
        iconButton(appBar, "BackgroundModeButton", QStringLiteral("format_color_fill"), 24,
                   QStringLiteral("Mode arrière-plan"));
    row->addWidget(background);
    connect(background, &QToolButton::clicked, m_editor,
            &ImageEditorView::toggleTextBackgroundMode);
    QPushButton* apply = textButton(appBar, "ApplyButton", QStringLiteral("Appliquer"));
    row->addWidget(apply);
    connect(apply, &QPushButton::clicked, m_editor, &ImageEditorView::applyTool);
    buildColorPicker(chrome);
}

// Puts the colour bar straight into the overlay, without a layout, so its place has to be kept by
// hand in eventFilter.
void ImageEditorWidget::buildColorPicker(const ImageEditorSlots& chrome)
{
    m_colorBar = new ColorBar(m_editor->toolColor(), chrome.overlay);
    const int windowHeight = window() ? window()->height() : height();
    // In an 800 px window this is 800 - 56 - 56 - 36 = 652. An overlay 688 px high leaves room for
    // 664, so 652 stands. In a 160 px window the result is 12, which the clamp raises to 60. The
    // lower bound of 60 on the room keeps the clamp's limits in order.
    const int length = windowHeight - kBarHeightPx - kBarHeightPx - kColorBarReservePx;
    const int room = std::max(60, chrome.overlay->height() - 2 * kColorBarInsetPx);
    m_colorBar->setFixedHeight(std::clamp(length, 60, std::max(60, room)));
    m_colorBar->move(chrome.overlay->width() - kColorBarInsetPx - m_colorBar->width(),
                     kColorBarInsetPx);
    m_colorBar->show();
    connect(m_colorBar, &ColorBar::colorPicked, m_editor,
            [this](QColor color) { m_editor->setToolColor(color); });
    // The overlay belongs to the view, so its resizes are watched from here. The filter only moves
    // the bar; the height set above stays.
    chrome.overlay->installEventFilter(this);
}

bool ImageEditorWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Keep the colour bar in the top right corner of the picture area.
    if (event->type() == QEvent::Resize && m_colorBar && watched == m_colorBar->parent()) {
        const auto* area = static_cast<QWidget*>(watched);
        m_colorBar->move(area->width() - kColorBarInsetPx - m_colorBar->width(), kColorBarInsetPx);
    }
    // The resize is only observed, and the overlay still handles it itself.
    return QWidget::eventFilter(watched, event);
}

// The mirror takes a point (x, y) to (-x, y), and the two quarter turns take that to (x, -y). The
// order of the flags matters: only the last call passes true, so the intermediate pictures are not
// steps to undo.
void ImageEditorWidget::applyVerticalFlip()
{
    // A vertical mirror: mirror horizontally, then half a turn; one undo step in all.
    m_editor->flipHorizontally(false);
    m_editor->rotateQuarterTurn(false);
    m_editor->rotateQuarterTurn(true);
}

// Updates the overlay but not the colour of the Règle button; the caller has to call refresh for
// that.
void ImageEditorWidget::setHorizonMode(bool on)
{
    m_horizonMode = on;
    refreshCropOverlay();
}

// Brings buttons, colour bar and crop overlay in line with the view's state and the two tilt
// flags. It can run at any moment while the bars change, so each widget is checked for null first.
void ImageEditorWidget::refresh()
{
    if (m_undo) {
        // Position 0 is the start of the history, with nothing before it to undo.
        const bool dimmed = m_editor->historyPosition() < 1;
        m_undo->setIcon(
            MaterialIcons::icon(QStringLiteral("undo"), 24,
                                dimmed ? QColor(255, 255, 255, kDimmedAlpha) : QColor(Qt::white)));
        m_undo->setProperty("dimmed", dimmed);
    }
    if (m_redo) {
        // The last position is length - 1. With 3 entries, position 1 leaves one to redo, and
        // position 2 dims the button.
        const bool dimmed = !(m_editor->historyPosition() < m_editor->historyLength() - 1);
        m_redo->setIcon(
            MaterialIcons::icon(QStringLiteral("redo"), 24,
                                dimmed ? QColor(255, 255, 255, kDimmedAlpha) : QColor(Qt::white)));
        m_redo->setProperty("dimmed", dimmed);
    }
    const QColor active = AppColorScheme::activeItemColor();
    paintButton(m_tiltButton, m_rulerShown->state() ? active : QColor(Qt::white));
    paintButton(m_regleButton, m_horizonMode ? active : QColor(Qt::white));
    for (const QPointer<QToolButton>& button : m_modeButtons) {
        if (button) {
            const bool current =
                button->property("paintMode").toInt() == static_cast<int>(m_editor->paintMode());
            paintButton(button, current ? active : kInactiveModeColor);
            button->setProperty("active", current);
        }
    }
    if (m_colorBar && m_colorBar->color() != m_editor->toolColor()) {
        m_colorBar->setColor(m_editor->toolColor());
    }
    refreshCropOverlay();
}

// Shows the ruler, the horizon layer or nothing over the crop area. When the kind is unchanged
// only the ruler's value is updated. Rebuilding each time would destroy the ruler under the user's
// pointer, since dragging it sets the tilt and a change of state leads back here.
void ImageEditorWidget::refreshCropOverlay()
{
    if (!m_cropOverlay || m_editor->currentTool() != ImageEditorTool::CropRotate) {
        return;
    }
    // Both flags are on for a moment when Règle is pressed while the ruler shows; the ruler wins
    // until its own flag goes off.
    const int kind = m_rulerShown->state() ? kRulerOverlay
                     : m_horizonMode       ? kHorizonOverlay
                                           : kNoOverlay;
    const double degrees = clampRulerDegrees(degreesOf(m_editor->tiltRad()));
    if (kind == m_overlayKind) {
        if (m_ruler) {
            m_ruler->setValue(degrees);
        }
        return;
    }
    m_overlayKind = kind;
    for (QWidget* child : m_cropOverlay->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        // Not deleted at once, because this can run inside a callback of the very child being
        // replaced: the horizon layer reports its angle from its release handler. Hiding takes it
        // off the screen until the event loop deletes it.
        child->deleteLater();
    }
    // The old layout must go right away, or the new one could not be installed. Deleting a layout
    // leaves its widgets alone, and deleting null does nothing.
    delete m_cropOverlay->layout();
    m_ruler.clear();
    m_horizon.clear();
    auto* column = new QVBoxLayout(m_cropOverlay);
    column->setContentsMargins(0, 0, 0, 0);
    if (kind == kRulerOverlay) {
        column->addStretch(1);
        auto* strip = new RulerStrip(m_cropOverlay);
        strip->setObjectName(QStringLiteral("TiltRulerStrip"));
        auto* stripRow = new QHBoxLayout(strip);
        stripRow->setContentsMargins(0, 16, 0, 16);
        // The first callback sets the tilt without a history step, the second records one. Both
        // convert from the ruler's degrees to the view's radians.
        m_ruler = new TiltRulerSlider(
            degrees, [this](double value) { m_editor->setTiltRad(radiansOf(value), false); },
            [this](double value) { m_editor->setTiltRad(radiansOf(value), true); }, strip);
        m_ruler->setMaximumWidth(kCropBarMaxWidthPx);
        stripRow->addWidget(m_ruler, 1);
        column->addWidget(strip);
        column->addSpacing(16);
    } else if (kind == kHorizonOverlay) {
        m_horizon = new HorizonStraightenerOverlay(
            [this](double angle) { applyHorizonAngle(angle); }, m_cropOverlay);
        column->addWidget(m_horizon);
    }
}

// Turns the angle of a drawn line into a straightening. A line that is too steep ends the horizon
// mode with a message and leaves the tilt alone. Otherwise the tilt runs from its present value to
// the target, and the horizon mode stays on until the run ends, so another line can be drawn
// meanwhile.
void ImageEditorWidget::applyHorizonAngle(double lineDegrees)
{
    if (horizonAngleTooSteep(lineDegrees)) {
        m_horizonMode = false;
        refresh();
        if (isVisible()) {
            SnackbarController::showErrorSnackbar(this, kTooSteepMessage);
        }
        return;
    }
    const double start = m_editor->tiltRad();
    animateRulerTilt(start, horizonTiltTargetRad(start, lineDegrees));
}

// Ends the run without touching the tilt, which stays at the last step unless the caller sets
// another. The run is destroyed here, so values needed from it must be copied before.
void ImageEditorWidget::cancelTiltAnimation()
{
    m_straightening.reset();
    m_straighteningTimer->stop();
}

// Returns true when there was a run to take back; undo relies on this to leave the history alone
// in that case.
bool ImageEditorWidget::takeBackStraightening()
{
    if (!m_straightening) {
        return false;
    }
    // The straightening is not a step of the history yet: taking it back puts the tilt back and
    // keeps every edit before it.
    const double beforeRad = m_straightening->beforeRad;
    // The run ends before the tilt is set, so a change of state answered during setTiltRad no
    // longer finds it.
    cancelTiltAnimation();
    m_editor->setTiltRad(beforeRad, false);
    m_horizonMode = false;
    refresh();
    return true;
}

// Tells whether the view has changed since the run's last step, by comparing tool, history and
// state with what stepRulerTilt noted after that step. Before the first step nothing has been
// noted, so the answer is false.
bool ImageEditorWidget::straighteningOvertaken() const
{
    if (!m_straightening || m_straightening->step == 0) {
        return false;
    }
    const Straightening& run = *m_straightening;
    return m_editor->currentTool() != run.tool ||
           m_editor->historyPosition() != run.historyPosition ||
           m_editor->historyLength() != run.historyLength || m_editor->state() != run.left;
}

// Jumps to the end of a running straightening, so that applying or saving does not keep a half-run
// tilt. Does nothing when none is running.
void ImageEditorWidget::completeStraightening()
{
    if (!m_straightening) {
        return;
    }
    if (straighteningOvertaken()) {
        // An edit made since its last step wins, as at the next step.
        cancelTiltAnimation();
        return;
    }
    finishStraightening();
}

// Needs a running straightening, because it reads the run unchecked. The intermediate steps passed
// false, and only this final tilt passes true, so the whole run becomes a single undo step. The
// horizon mode then ends.
void ImageEditorWidget::finishStraightening()
{
    const double targetRad = m_straightening->targetRad;
    cancelTiltAnimation();
    m_editor->setTiltRad(targetRad, true);
    m_horizonMode = false;
    refresh();
}

void ImageEditorWidget::undo()
{
    // During a straightening, that straightening is what the undo takes back.
    if (!takeBackStraightening()) {
        m_editor->undo();
    }
}

void ImageEditorWidget::redo()
{
    // Nothing to redo changes nothing, not even a straightening under way.
    if (m_editor->canRedo()) {
        // The tilt goes back first, so the redo does not start from an intermediate step. The
        // question whether a redo exists comes before this, as otherwise a pointless click would
        // cost the user the straightening.
        takeBackStraightening();
        m_editor->redo();
    }
}

void ImageEditorWidget::animateRulerTilt(double startRad, double targetRad)
{
    // A straightening drawn while another runs replaces it. The steps come from a timer of this
    // screen, so a screen that went away runs no further step.
    Straightening run;
    run.startRad = startRad;
    run.targetRad = targetRad;
    // Carries over the tilt from before the first line. If a run began at 0 and a second line is
    // drawn when it has reached 0.05, the new run starts at 0.05 but is taken back to 0.
    run.beforeRad = m_straightening ? m_straightening->beforeRad : startRad;
    m_straightening = run;
    m_straighteningTimer->stop();
    // The first step is made at once and not one interval later. It can already end the run, so
    // the timer is started only if the run is still there.
    stepRulerTilt();
    if (m_straightening) {
        m_straighteningTimer->start();
    }
}

// Makes one step of the run. Steps 1 to kHorizonSteps set intermediate tilts outside the history,
// and the call after them sets the exact target and ends the run. As the first step comes without
// delay, a run takes about kHorizonSteps times kHorizonStepMs.
void ImageEditorWidget::stepRulerTilt()
{
    if (!m_straightening) {
        m_straighteningTimer->stop();
        return;
    }
    if (straighteningOvertaken()) {
        // The user's edit wins: the tilt stays where it left it, no step of ours is recorded.
        cancelTiltAnimation();
        return;
    }
    Straightening& run = *m_straightening;
    run.step += 1;
    if (run.step <= kHorizonSteps) {
        m_editor->setTiltRad(
            tiltAnimationStep(run.startRad, run.targetRad, run.step, kHorizonSteps), false);
        // The step may have been answered by a change of state that ended the straightening.
        if (m_straightening) {
            // Noted after the tilt is set, so that it describes what this step left behind. Any
            // difference found at the next step then comes from another edit.
            run.left = m_editor->state();
            run.tool = m_editor->currentTool();
            run.historyPosition = m_editor->historyPosition();
            run.historyLength = m_editor->historyLength();
        }
        return;
    }
    finishStraightening();
}

} // namespace orvanta
