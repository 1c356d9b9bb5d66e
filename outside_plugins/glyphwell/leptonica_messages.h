#pragma once

namespace orvanta {

// The image library under the engine prints its errors and warnings on the console (a line
// box clipped to nothing, a picture without foreground: ordinary on a page of little text).
// From the first call on, they go to the debug messages of the category "glyphwell.leptonica"
// instead, for the whole process: off unless asked for.
void sendLeptonicaMessagesToTheDebugLog();

} // namespace orvanta
