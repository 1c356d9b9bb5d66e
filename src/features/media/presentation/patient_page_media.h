#pragma once

namespace orvanta {

// Gives the patient page its picture parts: the list by day in its body, the file import, and
// the download and deletion of a selection.
void installPatientPageMedia();

} // namespace orvanta
