#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace orvanta::testing {

// One patient's part of a camera card: a separator picture, then ordinary photos.
struct MassImportSection {
    // Written in black on a white separator; ignored for a dark one.
    QString label;
    bool darkSeparator = false;
    int photoCount = 0;
};

// Writes the sections as JPEG files into `folder`, in order, one minute apart from `startMs`,
// each named "IMG_" + its 13-digit time in milliseconds + ".jpg", and answers their paths in
// that order. Photos are textured gradients (neither dark, bright nor uniform). Pictures are
// made on all cores.
QStringList writeMassImportFolder(const QString& folder, const QList<MassImportSection>& sections,
                                  QSize size, qint64 startMs);

} // namespace orvanta::testing
