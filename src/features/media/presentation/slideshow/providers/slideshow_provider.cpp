/*
 * Defines the three process-wide slots through which the slideshow's page, bar and views share the
 * index, the page controller and the full-screen mode.
 */
#include "src/features/media/presentation/slideshow/providers/slideshow_provider.h"

namespace orvanta {

const Provider<SlideshowCurrentIndexState>& slideshowCurrentIndexStateProvider()
{
    // The static is built on the first call, so it does not depend on the order in which files are
    // initialized, and the returned reference stays valid afterwards.
    static const Provider<SlideshowCurrentIndexState> provider(
        QStringLiteral("slideshowCurrentIndex"), ScopeLifetime::Process,
        [](AppScope&) { return std::make_shared<SlideshowCurrentIndexState>(0); });
    return provider;
}

const Provider<SlideshowPageControllerState>& slideshowPageControllerProvider()
{
    // The slot starts with a null pointer, so readers must test it before use.
    static const Provider<SlideshowPageControllerState> provider(
        QStringLiteral("slideshowPageController"), ScopeLifetime::Process,
        [](AppScope&) { return std::make_shared<SlideshowPageControllerState>(nullptr); });
    return provider;
}

const Provider<SlideshowIsFullscreenState>& slideshowIsFullscreenStateProvider()
{
    static const Provider<SlideshowIsFullscreenState> provider(
        QStringLiteral("slideshowIsFullscreen"), ScopeLifetime::Process,
        [](AppScope&) { return std::make_shared<SlideshowIsFullscreenState>(false); });
    return provider;
}

} // namespace orvanta
