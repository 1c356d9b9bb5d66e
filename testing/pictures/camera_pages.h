#pragma once

#include "testing/pictures/print_pages.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>

namespace orvanta::testing {

// One page of a practice's name pages as a camera photographs it: printed in `face`, holding
// `name` the way its kind lays it out, and the name a reader should find on it.
struct CameraPage {
    // What is printed, and how: "card", "alone", "letter-top-large", "letter-top-small",
    // "letter-middle", "letter-bottom", "letterhead", "form", "label"; the pages copied from
    // missed readings carry "reported-" before their layout.
    QString kind;
    PrintFace face = PrintFace::Sans;
    QString name;
    QString expectedName;
    // Everything that varies from one page to the next (sizes, light, tilt, coding) comes
    // from it.
    std::uint32_t seed = 1;
    QSize sizePx{6000, 4000};
    // Stable across runs, e.g. "letter-middle_serif-bold_03.jpg".
    QString fileName;
};

// "regular", "bold", "serif" or "serif-bold".
QString faceName(PrintFace face);

// Every kind in every face with the names spread over them, then the pages copied from missed
// readings: the same list, in the same order, every time.
QList<CameraPage> cameraPageCorpus();

// The page photographed: off-white paper, vignetting and uneven light, sensor grain, a slight
// blur and tilt, coded as the camera would (quality, progressive or baseline, colour with
// chroma halved both ways); empty when coding failed. The same page gives the same bytes.
QByteArray photographCameraPage(const CameraPage& page);

} // namespace orvanta::testing
