/*
 * Connects the render manager to the service tables of other layers, so that they can reach it
 * without including it. Each slot gets a lambda that fetches the manager when the slot is called,
 * not while the wiring runs.
 */
#include "player/video/VideoRenderWiring.h"

#include "gui/GraphicContextServices.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/subtitles/SubtitlesServices.h"
#include "player/video/OverlayRenderer.h"
#include "player/video/RenderManager.h"
#include "rendering/RenderSystemServices.h"

void WireVideoRender()
{
  CServiceStore<RenderSystemServices>::Update([](RenderSystemServices& renderSystem) {
    renderSystem.flushVideoRenderer = [] { CVRINRenderManager::Get().Flush(); };
  });
  CServiceStore<GraphicContextServices>::Update([](GraphicContextServices& context) {
    context.videoRendererResolution = [] {
      const int resolution = CVRINRenderManager::Get().GetResolution();
      // A negative number is turned into ResInvalid instead of being cast, so it never passes for
      // an index; 0 and above go through unchanged.
      return resolution < 0 ? ResInvalid : static_cast<ResolutionIndex>(resolution);
    };
    context.updateDisplayLatency = [] { CVRINRenderManager::Get().UpdateDisplayLatency(); };
  });
  CServiceStore<DVDPlayerServices>::Update([](DVDPlayerServices& player) {
    player.displayLatency = [] { return CVRINRenderManager::Get().GetDisplayLatency(); };
  });
  CServiceStore<SubtitlesServices>::Update([](SubtitlesServices& overlays) {
    overlays.stereoscopicSubtitleOffset = [] {
      return CVRINRenderManager::Get().GetOverlayRenderer().GetSubtitleStereoDepth();
    };
  });
}
