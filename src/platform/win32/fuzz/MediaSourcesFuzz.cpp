// mediasources.xml as an earlier run or the user left it: the input is the
// profile's file, loaded by the media manager and its network locations read
// back. Nothing may crash, hang or read outside its buffers.

#include "core/Log.h"
#include "core/LogLevels.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "platform/win32/MediaManager.h"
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
  testsupport::CTempFolder folder{"pemtar-fuzz-mediasources"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Tree tree;
  tree.folder.Write("profile/mediasources.xml",
                    std::string(reinterpret_cast<const char*>(data), size));
  CMediaManager& media = CMediaManager::GetInstance();
  if (media.LoadSources())
    media.GetLocations();
  return 0;
}
