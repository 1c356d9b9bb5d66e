#pragma once

#include <QString>

namespace orvanta::testing {

// The source tree and the build's bin folder, as the test launcher passes them.
QString sourceDir();
QString binDir();
// Where a test saves its screenshots: the folder ORVANTA_SHOTS_DIR names, else "shots" in the
// test's private home. The folder is made when missing.
QString screenshotsDir();

} // namespace orvanta::testing
