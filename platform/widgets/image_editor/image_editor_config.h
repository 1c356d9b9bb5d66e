#pragma once

#include "platform/widgets/image_editor/editor_state.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <numbers>

class QWidget;

namespace orvanta {

class ImageEditorView;

// The tool the editor shows: the main view (the edited picture) or one of the three tools.
enum class ImageEditorTool { Main, CropRotate, Paint, Text };

// One paint mode as the paint tool offers it.
struct PaintModeEntry {
    QString iconName; // a Material icon name
    QString label;
    PaintMode mode = PaintMode::FreeStyle;
};

// The texts the editor shows in its own parts. The host gives them in the user's language.
struct ImageEditorTexts {
    // Paint tool.
    QString paintTitle = QStringLiteral("Paint");
    QString zoom = QStringLiteral("Zoom");
    QString freeStyle = QStringLiteral("Free style");
    QString arrow = QStringLiteral("Arrow");
    QString line = QStringLiteral("Line");
    QString rectangle = QStringLiteral("Rectangle");
    QString circle = QStringLiteral("Circle");
    QString dashedLine = QStringLiteral("Dashed line");
    QString polygon = QStringLiteral("Polygon");
    QString blur = QStringLiteral("Blur");
    QString pixelate = QStringLiteral("Pixelate");
    QString eraser = QStringLiteral("Eraser");
    QString lineWidth = QStringLiteral("Line width");
    QString toggleFill = QStringLiteral("Fill/Unfill");
    QString changeOpacity = QStringLiteral("Change opacity");
    QString opacity = QStringLiteral("Opacity");
    QString color = QStringLiteral("Color");
    QString strokeWidth = QStringLiteral("Stroke width");
    QString fill = QStringLiteral("Fill");
    QString undo = QStringLiteral("Undo");
    QString redo = QStringLiteral("Redo");
    QString done = QStringLiteral("Done");
    QString back = QStringLiteral("Back");
    QString more = QStringLiteral("More");
    // Text tool.
    QString textInputHint = QStringLiteral("Enter text");
    QString textTitle = QStringLiteral("Text");
    QString textAlign = QStringLiteral("Align text");
    QString fontSize = QStringLiteral("Font size");
    QString backgroundMode = QStringLiteral("Background mode");
    // Placed layers.
    QString removeLayer = QStringLiteral("Remove");
    QString editLayer = QStringLiteral("Edit");
    QString rotateScaleLayer = QStringLiteral("Rotate and scale");
    // Crop-and-rotate tool.
    QString cropRotateBack = QStringLiteral("Back");
    // Waiting.
    QString applyingChanges = QStringLiteral("Applying changes...");
    QString pleaseWait = QStringLiteral("Please wait...");
    // Closing with changes.
    QString closeWarningTitle = QStringLiteral("Unsaved changes");
    QString closeWarningMessage =
        QStringLiteral("You have unsaved changes. Do you really want to leave?");
    QString closeWarningCancel = QStringLiteral("Cancel");
    QString closeWarningConfirm = QStringLiteral("Leave");
};

// The colours of the editor's own parts.
struct ImageEditorTheme {
    QColor background = Qt::black;
    QColor surface = QColor::fromRgba(0xFF212121);
    QColor onSurface = Qt::white;
    QColor secondaryText = QColor(255, 255, 255, 179);
    QColor primary = QColor::fromRgba(0xFF1565A0);
    QColor activeItem = QColor::fromRgba(0xFF42A5F5);
};

struct ImageEditorConfig {
    ImageEditorTexts texts;
    ImageEditorTheme theme;
    int historyLimitSteps = 1000;
    QSize maxOutputSize = QSize(2000, 2000);
    int jpegQuality = 100;
    double minTiltRad = -std::numbers::pi / 4.0;
    double maxTiltRad = std::numbers::pi / 4.0;
    // The sense of the quarter turn.
    bool rotateCounterClockwise = true;
    // Pictures whose decoded form needs more are refused.
    int allocationLimitMb = 512;
    // The paint modes offered, in order. The polygon mode is never offered.
    QList<PaintMode> paintModes = {PaintMode::FreeStyle, PaintMode::Arrow,  PaintMode::Line,
                                   PaintMode::Rectangle, PaintMode::Circle, PaintMode::DashedLine,
                                   PaintMode::Pixelate,  PaintMode::Blur,   PaintMode::Eraser};
    QColor initialPaintColor = QColor::fromRgba(0xFFFF0000);
    double initialLineWidthPx = 4.0;
    QColor initialTextColor = Qt::white;
    double initialFontPx = 32.0;
};

// Where the host puts its own bars for a tool: the bar above the picture, the bar below it,
// and a layer over the picture area (transparent to the pointer where it holds nothing). Each
// opening of a tool gets new, empty slots.
struct ImageEditorSlots {
    QWidget* appBar = nullptr;
    QWidget* bottomBar = nullptr;
    QWidget* overlay = nullptr;
};

struct ImageEditorHooks {
    // Receives the edited picture as JPEG bytes; the editor waits for it to finish.
    std::function<QCoro::Task<>(QByteArray)> onImageEditingComplete;
    // Asks the host to close the editor.
    std::function<void()> onCloseEditor;
    // Fills the slots of a tool that has just opened.
    std::function<void(ImageEditorTool tool, const ImageEditorSlots& chrome)> buildChrome;
    // Told when saving fails (the picture could not be rendered or encoded).
    std::function<void(const QString& message)> onError;
};

} // namespace orvanta
