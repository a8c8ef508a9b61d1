#pragma once

#include "core/ServiceStore.h"

class CRenderSystemDX;

// How device objects, textures, fonts and screenshots reach the render
// system they belong to. Called on any thread that makes, uses or frees a
// device object, with no lock held.
struct D3DResourceServices
{
  // Window system (the process's render system), from the moment it exists
  // until it goes. Empty: null; there is no device and every creation fails.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<CRenderSystemDX*()> getRenderSystem;
};
