#pragma once

#include <QString>

namespace orvanta {

struct MediaEntity;
struct PatientEntity;

// The thumbnail address of a patient's picture for the user signed in now; empty when nobody
// is signed in or the server's address is not known yet (the tile then shows its error look).
QString currentThumbnailAddress(const MediaEntity& media, const PatientEntity& patient);

} // namespace orvanta
