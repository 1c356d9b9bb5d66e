#pragma once

#include "testing/pictures/print_pages.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta::testing {

// One page of a practice's name pages as a camera photographs it: printed in `face`, holding
// `name` the way its kind lays it out, and the name a reader should find on it.
struct CameraPage {
    // What is printed, and how: "card", "alone", "letter-top-large", "letter-top-small",
    // "letter-middle", "letter-bottom", "letterhead", "form", "label"; how it is photographed:
    // "perspective" (a sheet seen at a slant, on a desk from dark to almost the paper's tone),
    // "photograph" (a name beside or under a photograph of the patient), "photograph-colour" (the
    // same beside a colour print, photographed in colour), "letterhead-logo" (a letterhead's
    // name at the left margin beside a logo or a bar), "grain" (dim light and
    // heavy sensor grain), "exif" (stored turned, its orientation tag saying how to turn it
    // back), "png" (saved as PNG), "png-24mp" (saved as PNG at 24 megapixels), "screen-dark" and
    // "screen-glare" (a screen showing the name among menu rows, light print on a dark window, or
    // dark print on a light one greyed by a lamp's glare), "shadow" (a soft shadow band across the
    // name); the pages copied from missed readings carry "reported-" before their layout.
    QString kind;
    PrintFace face = PrintFace::Sans;
    QString name;
    QString expectedName;
    // Everything that varies from one page to the next (sizes, light, tilt, coding) comes
    // from it.
    std::uint32_t seed = 1;
    QSize sizePx{6000, 4000};
    // The capitals of the page's name, 1/capDivisor of the frame's height; 0: drawn from the
    // seed.
    qreal capDivisor = 0;
    // The EXIF orientation tag the file carries (1: none), and the sheet's tilt when it is not
    // drawn from the seed.
    int orientation = 1;
    std::optional<qreal> tiltDegrees;
    // The desk's tone over the paper's on a page seen at a slant; 0: drawn from the seed.
    qreal deskShare = 0;
    // A "grain" page's grain (its standard deviation in levels) and light (below 1 in a dim
    // room), when they are not drawn from the seed.
    std::optional<qreal> grainSigma;
    std::optional<qreal> brightness;
    // A "shadow" page's light within its band, a share of the light outside it.
    std::optional<qreal> shadowLight;
    // Stable across runs, e.g. "letter-middle_serif-bold_03.jpg"; a ".png" page is saved as PNG.
    QString fileName;
};

// "regular", "bold", "serif" or "serif-bold".
QString faceName(PrintFace face);

// Every kind in every face with the names spread over them, then the pages copied from missed
// readings: the same list, in the same order, every time.
QList<CameraPage> cameraPageCorpus();

// The page photographed: off-white paper, vignetting and uneven light, sensor grain, a slight
// blur and tilt, coded as the camera would (quality, progressive or baseline, colour with
// chroma halved both ways, stored turned under an orientation tag) or as PNG; empty when coding
// failed. The same page gives the same bytes.
QByteArray photographCameraPage(const CameraPage& page);

} // namespace orvanta::testing
