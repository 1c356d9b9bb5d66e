#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

namespace orvanta::testing {

// The reduced forms the fake server keeps of every picture, made from the bytes as sent.
struct PictureRenditions {
    static constexpr int kThumbnailEdgePx = 256;
    static constexpr int kPreviewEdgePx = 1280;

    QByteArray thumbnail;
    QByteArray preview;

    // JPEG renditions scaled to fit; bytes that are no picture give a grey placeholder.
    static PictureRenditions make(const QByteArray& original);
};

// A JPEG drawn for tests and demonstrations: a gradient with a few shapes.
QByteArray makeSampleJpeg(QSize size, QColor colour, int seed = 0, int quality = 90);

} // namespace orvanta::testing
