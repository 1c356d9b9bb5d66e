/*
 * Exports an entry point with C linkage that starts the application.
 */
#include "engine/app_host.h"
#include "src/app/main.h"

extern "C" __attribute__((visibility("default"))) void orvanta_app_main(orvanta::AppHost* host)
{
    orvanta::main(host);
}
