/*
 * Forwards a root's request for its live-TV group to two registered function pointers, held in
 * process-wide atomics.
 */
#include "addons/binary/AddonCallbacksPVRRegistry.h"

#include <atomic>

namespace ADDON
{

namespace
{

std::atomic<CAddonCallbacksPVRRegistry::Maker> g_maker{nullptr};
std::atomic<CAddonCallbacksPVRRegistry::Releaser> g_releaser{nullptr};

} // namespace

void CAddonCallbacksPVRRegistry::Set(Maker maker, Releaser releaser)
{
  g_maker = maker;
  g_releaser = releaser;
}

void* CAddonCallbacksPVRRegistry::Make(CAddonCallbacks* root)
{
  // Read once into a local, so the pointer tested is also the pointer called if Set runs
  // meanwhile.
  const Maker maker = g_maker;
  return maker != nullptr ? maker(root) : nullptr;
}

void CAddonCallbacksPVRRegistry::Release(CAddonCallbacks* root)
{
  const Releaser releaser = g_releaser;
  if (releaser != nullptr)
    releaser(root);
}

} // namespace ADDON
