/*
 * Connects the settings' codec-option condition to the video decoders' own check, passing along
 * the render vendor.
 */
#include "player/streams/codecs/CodecsWiring.h"

#include "player/streams/codecs/DVDVideoCodec.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"
#include "settings/ApplicationSettingConditionsServices.h"

void WireCodecs()
{
  CServiceStore<ApplicationSettingConditionsServices>::Update(
      [](ApplicationSettingConditionsServices& conditions) {
        // The render system is looked up on each call, so wiring may come before it exists; until
        // then the vendor is empty.
        conditions.isCodecOptionAllowed = [](const std::string& settingId) {
          std::string vendor;
          if (const CRenderSystemDX* system = GetServices<D3DResourceServices>()->getRenderSystem())
            vendor = system->GetRenderVendor();
          return CDVDVideoCodec::IsCodecOptionAllowed(vendor, settingId);
        };
      });
}
