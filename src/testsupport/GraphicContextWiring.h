#pragma once

#include "gui/GraphicContext.h"
#include "gui/lib/GraphicContextLink.h"

namespace testsupport
{

// The graphic-context link as the program wires it, for the whole test run:
// the lower layers reach the graphic context once it has been created.
inline void WireGraphicContextLink()
{
  CServiceStore<GraphicContextLink>::Update([](GraphicContextLink& link) {
    link.guiLock = []() -> CCriticalSection* { return CGraphicContext::Created(); };
    link.setVideoResolution = [](int resolution, bool force) {
      if (CGraphicContext* context = CGraphicContext::Created())
        context->SetVideoResolution(resolution, force);
    };
    link.getStereoMode = [] {
      const CGraphicContext* context = CGraphicContext::Created();
      return context != nullptr ? static_cast<int>(context->GetStereoMode()) : 0;
    };
    link.setNextStereoMode = [](int mode) {
      CGraphicContext* context = CGraphicContext::Created();
      if (context != nullptr && mode >= RenderStereoModeOff && mode < RenderStereoModeCount)
        context->SetNextStereoMode(static_cast<RenderStereoMode>(mode));
    };
    link.getFinalTransform = [] {
      const CGraphicContext* context = CGraphicContext::Created();
      return context != nullptr ? &context->GetGUIMatrix() : GraphicContextLink::Identity();
    };
  });
}

} // namespace testsupport
