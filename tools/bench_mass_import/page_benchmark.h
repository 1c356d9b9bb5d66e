#pragma once

#include <QStringList>

namespace orvanta {

// Opens the mass import page on a folder of `groupCount` split pictures (each one its own
// group) and scrolls it from top to bottom, `runs` times, against the same page with a hundred
// groups; prints the medians. Needs a QApplication.
int runPageBenchmark(int groupCount, int runs);

} // namespace orvanta
