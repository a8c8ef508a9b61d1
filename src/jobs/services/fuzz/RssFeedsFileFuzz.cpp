// RssFeeds.xml as users and skins write it: the input is the profile's feeds
// file, loaded by the ticker's manager and its sets read back. Nothing may
// crash, hang or read outside its buffers.

#include "core/Log.h"
#include "core/LogLevels.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "jobs/services/RssManager.h"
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
  testsupport::CTempFolder folder{"pemtar-fuzz-rssfeeds"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Tree tree;
  tree.folder.Write("profile/RssFeeds.xml", std::string(reinterpret_cast<const char*>(data), size));
  CRssManager manager;
  if (manager.Load())
    manager.GetUrlSets();
  return 0;
}
