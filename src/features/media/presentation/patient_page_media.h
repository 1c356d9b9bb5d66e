#pragma once

namespace orvanta {

// Gives the patient page its picture parts: the list by day in its body, the file import, the
// download and deletion of a selection, and the comparison set, which a page of another patient
// and the closing of the page empty.
void installPatientPageMedia();

} // namespace orvanta
