/*
 * Connects service slots used by lower-level code to the string tables, the add-on manager, the
 * graphic context and the window system. Each store update assigns lambdas that capture nothing
 * and look their target up when they are called, not when they are wired. Slots that start from
 * Created() or GetCreatedInstance() therefore have a null case to answer or pass on. Running the
 * function again assigns the same functions.
 */
#include "gui/GuiWiring.h"

#include "addons/AddonMgr.h"
#include "core/LocalizedStringServices.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/InfoLabelServices.h"
#include "gui/LocalizeStrings.h"
#include "gui/lib/GraphicContextLink.h"
#include "jobs/services/SeekHandlerServices.h"
#include "platform/win32/WinEventsServices.h"
#include "platform/win32/WinSystemWin32DX.h"

#include <cstdint>
#include <memory>
#include <string>

namespace
{

// A table of its own, without the application's fixed unit strings, which
// belong to the program and not to an add-on.
class CStringTable : public ILocalizedStringTable
{
public:
  bool Load(const std::string& prefix, const std::string& language)
  {
    // The requested language goes first because a load keeps texts already in the table; the
    // default language then fills the ids that are still free.
    const bool loaded = m_strings.LoadFolder(prefix, language);
    // A second pass would only read the same folder again.
    if (TextUtils::EqualsNoCase(language, CLocalizeStrings::DefaultLanguage))
      return loaded;
    // The load stands left of || so that it runs even when the first one succeeded. With the
    // operands swapped, short-circuiting would skip it and leave untranslated ids without text.
    return m_strings.LoadFolder(prefix, CLocalizeStrings::DefaultLanguage) || loaded;
  }
  std::string Get(uint32_t id) const override { return m_strings.Get(id); }

private:
  CLocalizeStrings m_strings;
};

} // namespace

void WireGui()
{
  // Until a language is loaded into the application's table, each id has
  // the empty text.
  CServiceStore<LocalizedStringServices>::Update([](LocalizedStringServices& strings) {
    strings.getLocalizedString = [](uint32_t id) {
      return CLocalizeStrings::GetApplicationStrings().Get(id);
    };
    strings.loadStringTable =
        [](const std::string& prefix,
           const std::string& language) -> std::shared_ptr<const ILocalizedStringTable> {
      auto table = std::make_shared<CStringTable>();
      // Null tells the caller that neither the language nor the default could be loaded.
      if (!table->Load(prefix, language))
        return nullptr;
      return table;
    };
  });
  CServiceStore<InfoLabelServices>::Update([](InfoLabelServices& labels) {
    labels.getAddonString = [](const std::string& addonId, int number) {
      // The test comes before the cast, which would turn -1 into id 4294967295.
      return number < 0 ? std::string()
                        : ADDON::CAddonMgr::GetInstance().GetString(addonId,
                                                                    static_cast<uint32_t>(number));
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
      // The mode arrives as a plain int, so it is checked before the cast; RenderStereoModeCount
      // itself is out of range.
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
    // Both slots hand out the same object, seen through two of its base classes; the written
    // return types make the lambdas do that pointer conversion.
    context.getRenderSystem = []() -> CRenderSystemBase* {
      return CWinSystemWin32DX::GetCreatedInstance();
    };
    context.getWinSystem = []() -> CWinSystemWin32* {
      return CWinSystemWin32DX::GetCreatedInstance();
    };
  });
}
