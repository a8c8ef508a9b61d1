#pragma once

namespace ADDON
{

class CAddonCallbacks;

// The live-TV callback group lives with the live-TV library above this one;
// it registers how a root makes and drops its group, and the root's PVR
// pair goes through here. Until then a back-end gets no group (null).
// Set at wiring time, before any add-on is created.
class CAddonCallbacksPVRRegistry
{
public:
  using Maker = void* (*)(CAddonCallbacks* root);
  using Releaser = void (*)(CAddonCallbacks* root);

  static void Set(Maker maker, Releaser releaser);
  static void* Make(CAddonCallbacks* root);
  static void Release(CAddonCallbacks* root);
};

} // namespace ADDON
