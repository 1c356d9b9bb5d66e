#pragma once

#include <QString>

class QImage;
class QWidget;

namespace orvanta::testing {

// Where a test's screenshots go: the folder named by ORVANTA_SHOTS_DIR when it is set (to keep
// them after the run and look at them), else "screenshots" in the test's own private home,
// which goes away with the test. Created when missing.
QString screenshotsDir();

// Saves a picture of the widget, its pending layouts done first, as name in that folder.
bool saveScreenshot(QWidget* widget, const QString& name);
bool saveScreenshot(const QImage& image, const QString& name);

} // namespace orvanta::testing
