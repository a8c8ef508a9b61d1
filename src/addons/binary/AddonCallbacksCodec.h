#pragma once

#include "addons/binary/AddonInterface.h"

#include <memory>

namespace ADDON
{

// The codec group: codec names to FFmpeg's media types and codec ids. The
// name table is built once, on the first look-up of the process.
class CAddonCallbacksCodec
{
public:
  CAddonCallbacksCodec();

  CB_CODECLib* GetCallbacks() { return m_callbacks.get(); }

  static AddonCodec LookupCodecByName(const void* addonData, const char* name);

private:
  std::unique_ptr<CB_CODECLib> m_callbacks;
};

} // namespace ADDON
