// guisettings.xml as an earlier run, another version or the user left it:
// the input is the profile's settings file, loaded over the program's own
// definitions and unloaded again. Nothing may crash, hang or read outside
// its buffers.

#include "core/Log.h"
#include "core/LogLevels.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "settings/Settings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

struct Tree
{
  Tree()
  {
    CLog::SetLogLevel(LOG_LEVEL_NONE);
    testsupport::WireVfs();
    for (const char* dir : {"vrin/system", "master", "profile", "home", "temp"})
      std::filesystem::create_directories(folder / dir);
    CSpecialPaths::SetVrinPath(folder.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(folder.Path("master") + "/");
    CSpecialPaths::SetProfilePath(folder.Path("profile") + "/");
    CSpecialPaths::SetHomePath(folder.Path("home") + "/");
    CSpecialPaths::SetTempPath(folder.Path("temp") + "/");
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              folder / "vrin/system/settings");
    CSettings::SetComponents({});
    if (!CSettings::Get().Initialize())
      std::abort();
  }
  testsupport::CTempFolder folder{"pemtar-fuzz-guisettings"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Tree tree;
  const std::string file = tree.folder.Write(
      "profile/guisettings.xml", std::string(reinterpret_cast<const char*>(data), size));
  CSettings& settings = CSettings::Get();
  settings.Load(file);
  settings.GetString("lookandfeel.skin");
  settings.GetInt("videoscreen.stereoscopicmode");
  settings.Unload();
  return 0;
}
