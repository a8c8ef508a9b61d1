// Descriptors of the kinds this library makes, as they come from add-on
// folders and repositories: each is made into its object by the program's
// factory, and a resource is asked about paths taken from the text. Nothing
// may crash, hang or read outside its buffers, and no path a resource
// allows may climb out of it.

#include "addons/AddonMgr.h"
#include "addons/kinds/AddonKindsWiring.h"
#include "addons/kinds/PluginSource.h"
#include "addons/kinds/Resource.h"
#include "addons/kinds/SkinInfo.h"
#include "addons/kinds/Webinterface.h"
#include "core/VRINTinyXML.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool wired = (WireAddonKinds(), ADDON::CAddonMgr::GetInstance().Init());
  (void)wired;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CVRINTinyXML document;
  if (!document.Parse(text, TIXML_ENCODING_UTF8))
    return 0;
  ADDON::AddonPtr addon;
  if (!ADDON::CAddonMgr::GetInstance().LoadAddonDescriptionFromMemory(document.RootElement(),
                                                                      addon) ||
      addon == nullptr)
    return 0;

  if (const auto resource = std::dynamic_pointer_cast<ADDON::CResource>(addon))
  {
    // Every line of the text is a path to ask about.
    size_t start = 0;
    while (start < text.size())
    {
      size_t end = text.find('\n', start);
      if (end == std::string::npos)
        end = text.size();
      const std::string path = text.substr(start, end - start);
      const std::string full = resource->GetFullPath(path);
      if (resource->IsAllowed(path) && path.find("..") != std::string::npos &&
          full.find("/../") != std::string::npos)
        std::abort();
      start = end + 1;
    }
  }
  if (const auto skin = std::dynamic_pointer_cast<ADDON::CSkinInfo>(addon))
  {
    for (const CDisplayResolution& res : skin->GetResolutions())
      (void)res.pixelRatio;
    (void)skin->APIVersion().asString();
  }
  if (const auto source = std::dynamic_pointer_cast<ADDON::CPluginSource>(addon))
    (void)source->FullType();
  if (const auto web = std::dynamic_pointer_cast<ADDON::CWebinterface>(addon))
    (void)web->GetEntryPoint("/srv");
  return 0;
}
