/*
 * Marks engine symbols as visible outside the shared library.
 */
#pragma once

#if defined(ORVANTA_ENGINE_LIBRARY)
#define ORVANTA_ENGINE_EXPORT __attribute__((visibility("default")))
#else
#define ORVANTA_ENGINE_EXPORT __attribute__((visibility("default")))
#endif
