// The settings files users and add-ons write: the input is read as
// advancedsettings.xml, as sources.xml (and mediasources.xml, of the same
// form) and as the skin settings of guisettings.xml. Nothing may crash,
// hang or read outside its buffers.

#include "core/Log.h"
#include "core/LogLevels.h"
#include "core/VRINTinyXML.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/SkinSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <cstddef>
#include <cstdint>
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
    std::filesystem::create_directories(folder / "profile");
    CSpecialPaths::SetMasterProfilePath(folder.Path("profile") + "/");
    CSpecialPaths::SetProfilePath(folder.Path("profile") + "/");
  }
  testsupport::CTempFolder folder{"pemtar-fuzz-settings"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Tree tree;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string file = tree.folder.Write("profile/settings.xml", input);

  // The lists a parse adds to would grow from one input to the next.
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  advanced.settingsFiles.clear();
  advanced.videoAdjustRefreshOverrides.clear();
  advanced.videoRefreshLatency.clear();
  advanced.musicTagsFromFileFilters.clear();
  advanced.Initialize();
  advanced.ParseSettingsFile(file);

  CMediaSourceSettings::Get().Load(file);
  CMediaSourceSettings::Get().Clear();

  CVRINTinyXML document;
  if (document.Parse(input) && document.RootElement() != nullptr)
    CSkinSettings::GetInstance().Load(document.RootElement());
  CSkinSettings::GetInstance().Clear();
  return 0;
}
