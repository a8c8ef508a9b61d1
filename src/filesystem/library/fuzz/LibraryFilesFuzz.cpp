// Favourites files and library node files as users, skins and add-ons write
// them: the input is read as a profile's favourites.xml and as a node file.
// Nothing may crash, hang or read outside its buffers.

#include "core/Log.h"
#include "core/LogLevels.h"
#include "filesystem/library/Favourites.h"
#include "filesystem/library/LibraryDirectory.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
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
    std::filesystem::create_directories(folder / "vrin/system/library/video");
    std::filesystem::create_directories(folder / "profile");
    CSpecialPaths::SetVrinPath(folder.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(folder.Path("profile") + "/");
    CSpecialPaths::SetProfilePath(folder.Path("profile") + "/");
  }
  testsupport::CTempFolder folder{"pemtar-fuzz-library"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Tree tree;
  const std::string document(reinterpret_cast<const char*>(data), size);
  const std::string favourites = tree.folder.Write("profile/favourites.xml", document);
  const std::string node = tree.folder.Write("vrin/system/library/video/node.xml", document);

  CFileItemList items;
  if (CFavourites::LoadFile(favourites, items))
  {
    for (int i = 0; i < items.Size(); ++i)
      CFavourites::MakeExecuteString(*items[i], "10025");
  }

  XFILE::CLibraryDirectory library;
  library.LoadNode(node);
  return 0;
}
