#pragma once

#include "rendering/D3DResourceServices.h"
#include "testsupport/ScopedServices.h"

namespace testsupport
{

// Device objects reach the given render system while it lives, as the
// program's reach its window system. Declare it after the render system, so
// that it goes first.
class CScopedD3DRenderSystem
{
public:
  explicit CScopedD3DRenderSystem(CRenderSystemDX& renderSystem) : m_services(Wired(renderSystem))
  {}

private:
  static D3DResourceServices Wired(CRenderSystemDX& renderSystem)
  {
    D3DResourceServices services;
    services.getRenderSystem = [&renderSystem] { return &renderSystem; };
    return services;
  }

  CScopedServices<D3DResourceServices> m_services;
};

} // namespace testsupport
