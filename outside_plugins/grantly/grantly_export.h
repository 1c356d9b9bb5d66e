#pragma once

// The plug-in's entry points are seen by the executable and the tests; everything else stays
// hidden.
#define GRANTLY_EXPORT __attribute__((visibility("default")))
