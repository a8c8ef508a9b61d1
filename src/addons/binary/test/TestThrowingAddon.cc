// A screensaver-kind add-on library in C++ whose creation throws: built
// with unwind tables, so the exception reaches the program's guard. With
// PEMTAR_TEST_ADDON_CREATES set its creation succeeds; its status query
// throws all the same.
#include "addons/binary/AddonInterface.h"

#include <cstdlib>
#include <stdexcept>

extern "C"
{

  __attribute__((visibility("default"))) void get_addon(void* table)
  {
    static_cast<ScreenSaver*>(table)->Start = nullptr;
  }
  __attribute__((visibility("default"))) ADDON_STATUS ADDON_Create(void*, void*)
  {
    if (std::getenv("PEMTAR_TEST_ADDON_CREATES") != nullptr)
      return ADDON_STATUS_OK;
    throw std::runtime_error("the library refuses to start");
  }
  __attribute__((visibility("default"))) void ADDON_Stop() {}
  __attribute__((visibility("default"))) void ADDON_Destroy() {}
  __attribute__((visibility("default"))) ADDON_STATUS ADDON_GetStatus()
  {
    throw std::logic_error("no status");
  }
  __attribute__((visibility("default"))) bool ADDON_HasSettings()
  {
    return false;
  }
  __attribute__((visibility("default"))) unsigned int ADDON_GetSettings(ADDON_StructSetting***)
  {
    return 0;
  }
  __attribute__((visibility("default"))) void ADDON_FreeSettings() {}
  __attribute__((visibility("default"))) ADDON_STATUS ADDON_SetSetting(const char*, const void*)
  {
    return ADDON_STATUS_OK;
  }
  __attribute__((visibility("default"))) void ADDON_Announce(const char*, const char*, const char*,
                                                             const void*)
  {}

} // extern "C"
