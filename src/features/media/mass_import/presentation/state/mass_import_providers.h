#pragma once

#include "platform/state/app_scope.h"

namespace orvanta {

class IMassImportApplicationService;
class MassImportDataController;
class MassImportTransferController;

// The one mass import service, built at its first read from the locator's use cases and kept
// for the application's life.
const Provider<IMassImportApplicationService>& massImportServiceProvider();
// The page's controllers on that service; the page discards them (invalidate) when it goes.
const Provider<MassImportDataController>& massImportDataControllerProvider();
const Provider<MassImportTransferController>& massImportTransferControllerProvider();

} // namespace orvanta
