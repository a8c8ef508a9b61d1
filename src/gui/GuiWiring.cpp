#include "gui/GuiWiring.h"

#include "core/LocalizedStringServices.h"
#include "core/ServiceStore.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/LocalizeStrings.h"
#include "gui/lib/GraphicContextLink.h"
#include "jobs/services/SeekHandlerServices.h"
#include "platform/win32/WinEventsServices.h"
#include "platform/win32/WinSystemWin32DX.h"

#include <cstdint>
#include <string>

void WireGui()
{
  // Until a language is loaded into the application's table, each id has
  // the empty text.
  CServiceStore<LocalizedStringServices>::Update([](LocalizedStringServices& strings) {
    strings.getLocalizedString = [](uint32_t id) {
      return CLocalizeStrings::GetApplicationStrings().Get(id);
    };
  });
  // The graphic context answers from its creation on; it is not created here.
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
  CServiceStore<SeekHandlerServices>::Update([](SeekHandlerServices& seek) {
    seek.getRefreshRate = [] {
      const CGraphicContext* context = CGraphicContext::Created();
      return context != nullptr ? context->GetFPS() : 0.0f;
    };
  });
  CServiceStore<WinEventsServices>::Update([](WinEventsServices& events) {
    events.toggleFullScreen = [] { return CGraphicContext::GetInstance().ToggleFullScreen(); };
  });
  CServiceStore<GraphicContextServices>::Update([](GraphicContextServices& context) {
    context.getRenderSystem = []() -> CRenderSystemBase* {
      return CWinSystemWin32DX::GetCreatedInstance();
    };
    context.getWinSystem = []() -> CWinSystemWin32* {
      return CWinSystemWin32DX::GetCreatedInstance();
    };
  });
}
