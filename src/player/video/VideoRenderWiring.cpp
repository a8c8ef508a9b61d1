#include "player/video/VideoRenderWiring.h"

#include "gui/GraphicContextServices.h"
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
      return resolution < 0 ? ResInvalid : static_cast<ResolutionIndex>(resolution);
    };
    context.updateDisplayLatency = [] { CVRINRenderManager::Get().UpdateDisplayLatency(); };
  });
}
