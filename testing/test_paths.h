#pragma once

#include <QString>

namespace orvanta::testing {

// The source tree and the build's bin folder, as the test launcher passes them.
QString sourceDir();
QString binDir();

} // namespace orvanta::testing
