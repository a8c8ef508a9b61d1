/*
 * Routes display-mode news to the reference clock without creating one: before the clock's first
 * use the news is dropped.
 */
#include "player/core/PlayerCoreWiring.h"

#include "gui/GraphicContextServices.h"
#include "player/core/VideoReferenceClock.h"

void WirePlayerCore()
{
  CServiceStore<GraphicContextServices>::Update([](GraphicContextServices& context) {
    context.refreshRateChanged = [] {
      if (CVideoReferenceClock* clock = CVideoReferenceClock::GetCreated())
        clock->RefreshRateChanged();
    };
  });
}
