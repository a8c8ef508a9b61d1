// Repository indexes as they come from the network: the text is parsed as
// an index and each "addon" element read into an add-on object, and as one
// descriptor held in memory. Nothing may crash, hang or read outside its
// buffers.

#include "addons/AddonMgr.h"
#include "core/VRINTinyXML.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool initialized = ADDON::CAddonMgr::GetInstance().Init();
  (void)initialized;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CVRINTinyXML document;
  if (!document.Parse(text, TIXML_ENCODING_UTF8))
    return 0;
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  ADDON::VECADDONS addons;
  manager.AddonsFromRepoXML(document.RootElement(), addons);
  ADDON::AddonPtr addon;
  manager.LoadAddonDescriptionFromMemory(document.RootElement(), addon);
  for (const ADDON::AddonPtr& made : addons)
  {
    made->Icon();
    made->LibPath();
  }
  return 0;
}
