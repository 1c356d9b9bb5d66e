#pragma once

#include <QVariantMap>

namespace orvanta {

// The in-app split analysis of one picture, run on a worker thread: plain values in, plain
// values out. The argument map holds "path" and the five thresholds; the answer holds the ten
// values of ImageSplitAnalysisResult.
//
// The picture is decoded whole (upright by its orientation tag) and every 10th pixel of every
// 10th row is measured at full resolution as grey = (0.299 R + 0.587 G) + 0.114 B, unrounded.
// The sampling stops early once the dark or the bright count has passed what the full run needs
// for its flag. A missing, unreadable or undecodable file gives the zero answer.
QVariantMap runPortableImageAnalysis(const QVariantMap& arguments);

} // namespace orvanta
