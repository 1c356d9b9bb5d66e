#pragma once

#include "platform/state/app_scope.h"
#include "platform/state/state_notifier.h"
#include "src/features/media/presentation/slideshow/providers/slideshow_page_controller.h"

#include <memory>

namespace orvanta {

// The three slots of the slideshow; they live for the whole run and are never reset.
// The index of the shown picture in the patient's ordered list (0 at start).
using SlideshowCurrentIndexState = StateNotifier<int>;
const Provider<SlideshowCurrentIndexState>& slideshowCurrentIndexStateProvider();

// The page controller of the last slideshow view (none at start); it stays after the view is
// gone, detached.
using SlideshowPageControllerState = StateNotifier<std::shared_ptr<SlideshowPageController>>;
const Provider<SlideshowPageControllerState>& slideshowPageControllerProvider();

// Full-screen mode (false at start).
using SlideshowIsFullscreenState = StateNotifier<bool>;
const Provider<SlideshowIsFullscreenState>& slideshowIsFullscreenStateProvider();

} // namespace orvanta
