#pragma once

// The library is built with hidden visibility; what the executable and the tests call is marked.
#define SCOPELET_EXPORT __attribute__((visibility("default")))
