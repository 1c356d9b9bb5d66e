#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <memory>
#include <variant>

namespace orvanta {

// How the picture is turned and mirrored: first mirrored (when flipped), then turned
// quarterTurns quarter turns counter-clockwise. Every sequence of turns and mirrors reduces to
// one of these eight.
struct EditorOrientation {
    int quarterTurns = 0; // 0 ... 3, counter-clockwise
    bool flipped = false;

    bool operator==(const EditorOrientation&) const = default;

    EditorOrientation turnedCounterClockwise() const;
    EditorOrientation turnedClockwise() const;
    EditorOrientation mirroredHorizontally() const;
    // Maps a picture of the given size onto the turned picture, whose top left is the origin.
    QTransform transform(QSizeF size) const;
    // The size of a picture of the given size once turned.
    QSizeF orientedSize(QSizeF size) const;
    // The determinant's sign: -1 when mirrored.
    int handedness() const { return flipped ? -1 : 1; }
};

// The crop-and-rotate state. The tilt turns the picture about its centre inside its own frame
// (a positive tilt turns it clockwise as seen on screen); the crop rectangle lies in that frame
// in the picture's own pixels, before the orientation is applied. It is the crop the user
// chose: where the tilt uncovers part of it, the crop drawn and handed back is the covered one
// (covered_crop.h), so that going back to an upright picture gives the chosen crop again.
struct EditorGeometry {
    EditorOrientation orientation;
    double tiltRad = 0.0;
    QRectF crop;

    bool operator==(const EditorGeometry&) const = default;
};

enum class PaintMode {
    FreeStyle,
    Arrow,
    Line,
    Rectangle,
    Circle,
    DashedLine,
    Polygon,
    Blur,
    Pixelate,
    Eraser,
};

// A drawn object. Its points and width are in its own coordinates (the screen's pixels when it
// was drawn); toPicture carries them into the picture's pixels, so it turns, mirrors and
// scales with the picture.
struct PaintLayer {
    PaintMode mode = PaintMode::FreeStyle;
    QList<QPointF> points;
    QColor color;
    double widthPx = 4.0;
    double opacity = 1.0;
    bool filled = false;
    QTransform toPicture;

    bool operator==(const PaintLayer&) const = default;
};

enum class TextBackgroundMode { None, Filled, Translucent };

// A written text, centred on its anchor, turned by angleRad and drawn fontPx high, all in its
// own coordinates (see PaintLayer).
struct TextLayer {
    QString text;
    QPointF center;
    double angleRad = 0.0;
    double fontPx = 32.0;
    QColor color;
    TextBackgroundMode background = TextBackgroundMode::None;
    Qt::AlignmentFlag alignment = Qt::AlignHCenter;
    QTransform toPicture;

    bool operator==(const TextLayer&) const = default;
};

using EditorLayer = std::variant<PaintLayer, TextLayer>;
// Layers never change once made: a change replaces the pointer, so states share them cheaply.
using EditorLayerPtr = std::shared_ptr<const EditorLayer>;

// Everything an edit changes: one entry of the history.
struct EditorState {
    EditorGeometry geometry;
    QList<EditorLayerPtr> layers;

    bool operator==(const EditorState&) const = default;
};

// The state of a freshly opened picture of the given size.
EditorState initialEditorState(QSize pictureSize);

// The transform from the picture's pixels into the frame: the tilt about the frame's centre,
// with its sense reversed under a mirror so that it turns clockwise on screen.
QTransform tiltTransform(const EditorGeometry& geometry, QSizeF pictureSize);

// The edited picture's size at scale 1 (the crop turned by the orientation).
QSizeF editedSize(const EditorGeometry& geometry);

} // namespace orvanta
