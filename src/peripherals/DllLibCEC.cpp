#include "peripherals/DllLibCEC.h"

namespace PERIPHERALS
{

// The section loader looks in special://vrinbin/system/ first, then lets
// the dynamic linker find the soname.
DllLibCEC::DllLibCEC() : DllDynamic(PEMTAR_CEC_LIBRARY) {}

bool DllLibCEC::ResolveExports()
{
  return ResolveExport("CECInitialise", m_initialise) && ResolveExport("CECDestroy", m_destroy);
}

CEC::ICECAdapter* DllLibCEC::CECInitialise(CEC::libcec_configuration* configuration)
{
  return m_initialise != nullptr ? m_initialise(configuration) : nullptr;
}

void DllLibCEC::CECDestroy(CEC::ICECAdapter* adapter)
{
  if (m_destroy != nullptr && adapter != nullptr)
    m_destroy(adapter);
}

} // namespace PERIPHERALS
