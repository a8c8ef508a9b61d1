#pragma once

#include "platform/win32/DynamicDll.h"

namespace CEC
{
class ICECAdapter;
struct libcec_configuration;
} // namespace CEC

namespace PERIPHERALS
{

// libcec, loaded at run time: from the program's own system folder when it
// ships one, else by soname from the system's library path. Never from a
// path a user or setting names.
class DllLibCEC : public DllDynamic
{
public:
  DllLibCEC();

  CEC::ICECAdapter* CECInitialise(CEC::libcec_configuration* configuration);
  void CECDestroy(CEC::ICECAdapter* adapter);

protected:
  bool ResolveExports() override;

private:
  using InitialiseFn = CEC::ICECAdapter*(CEC::libcec_configuration*);
  using DestroyFn = void(CEC::ICECAdapter*);
  InitialiseFn* m_initialise = nullptr;
  DestroyFn* m_destroy = nullptr;
};

} // namespace PERIPHERALS
