// DIDL-Lite documents as other servers send them: read into media objects,
// each object's own document read again. Nothing may crash, hang or read
// past its input; an object that was read writes a document that reads
// back as one object.

#include "compat/upnp/Didl.h"
#include "compat/upnp/UPnPKit.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  PLT_MediaObjectListReference objects;
  if (PLT_Didl::FromDidl(text, objects) != NPT_SUCCESS)
  {
    if (objects)
      std::abort();
    return 0;
  }
  for (const auto& object : *objects)
  {
    PLT_MediaObjectListReference again;
    if (PLT_Didl::FromDidl(object->didl, again) != NPT_SUCCESS || again->size() != 1)
      std::abort();
  }
  return 0;
}
