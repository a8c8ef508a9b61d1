#pragma once

#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/AudioDSPAddonServices.h"
#include "testsupport/ScopedServices.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace dsptest
{

// Stands in for the add-on system's binary loader: dlopen and the ten
// exports, nothing else.
class CDlopenLibrary : public ActiveAE::IAudioDSPLibrary
{
public:
  static std::unique_ptr<ActiveAE::IAudioDSPLibrary>
  Load(const ActiveAE::IAudioDSPAddonRecord& record)
  {
    const std::string path = record.LibPath();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
      return nullptr;
    auto library = std::unique_ptr<CDlopenLibrary>(new CDlopenLibrary(handle));
    const char* names[] = {"get_addon",        "ADDON_Create",      "ADDON_Stop",
                           "ADDON_Destroy",    "ADDON_GetStatus",   "ADDON_HasSettings",
                           "ADDON_SetSetting", "ADDON_GetSettings", "ADDON_FreeSettings",
                           "ADDON_Announce"};
    for (const char* name : names)
      if (dlsym(handle, name) == nullptr)
        return nullptr;
    library->m_getAddon = reinterpret_cast<AEDSPGetAddonFn>(dlsym(handle, "get_addon"));
    library->m_create = reinterpret_cast<AEDSPCreateFn>(dlsym(handle, "ADDON_Create"));
    library->m_destroy = reinterpret_cast<AEDSPVoidFn>(dlsym(handle, "ADDON_Destroy"));
    return library;
  }

  ~CDlopenLibrary() override { dlclose(m_handle); }
  void GetAddon(AudioDSP* table) override { m_getAddon(table); }
  int Create(AE_DSP_PROPERTIES* props) override { return m_create(nullptr, props); }
  void Destroy() override { m_destroy(); }

private:
  explicit CDlopenLibrary(void* handle) : m_handle(handle) {}
  void* m_handle;
  AEDSPGetAddonFn m_getAddon = nullptr;
  AEDSPCreateFn m_create = nullptr;
  AEDSPVoidFn m_destroy = nullptr;
};

class CRecord : public ActiveAE::IAudioDSPAddonRecord
{
public:
  std::string id = "adsp.test";
  std::string name = "Test add-on";
  std::string author = "Test Author";
  std::string path = "/addons/adsp.test";
  std::string profile = "/profile/addon_data/adsp.test";
  std::string libPath = PEMTAR_TEST_DSP_ADDON;

  std::string ID() const override { return id; }
  std::string Name() const override { return name; }
  std::string Author() const override { return author; }
  std::string Path() const override { return path; }
  std::string Profile() const override { return profile; }
  std::string LibPath() const override { return libPath; }
};

// The loader slot filled with dlopen for the life of the object.
class CScopedLoader
{
public:
  CScopedLoader()
  {
    m_services.Update(
        [](AudioDSPAddonServices& services) { services.loadLibrary = &CDlopenLibrary::Load; });
  }

private:
  testsupport::CScopedServices<AudioDSPAddonServices> m_services;
};

// Sets one of the test add-on's switches for a scope.
class CScopedEnv
{
public:
  CScopedEnv(const char* name, const std::string& value) : m_name(name)
  {
    setenv(name, value.c_str(), 1);
  }
  ~CScopedEnv() { unsetenv(m_name); }

private:
  const char* m_name;
};

} // namespace dsptest
