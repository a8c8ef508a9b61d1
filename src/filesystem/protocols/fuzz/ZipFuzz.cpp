// Arbitrary bytes as a ZIP archive: its central directory and local headers
// are read, its root and every folder level listed, and each member read,
// sought and read again. Nothing may crash, hang or read outside its
// buffers.

#include "filesystem/protocols/ZipDirectory.h"
#include "filesystem/protocols/ZipFile.h"
#include "filesystem/protocols/ZipManager.h"
#include "filesystem/protocols/fuzz/InputFile.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr char InputPath[] = "/fuzz/input.zip";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzzinput::ServeInput<InputPath>();
  fuzzinput::Input().assign(reinterpret_cast<const char*>(data), size);
  const CURL root = PathUtils::CreateArchivePath("zip", CURL(InputPath), "", "");
  CZipManager::GetInstance().DropArchive(root.Get());

  std::vector<ZipMemberInfo> members;
  if (!CZipManager::GetInstance().GetZipList(root, members))
    return 0;

  XFILE::CZipDirectory directory;
  CFileItemList items;
  directory.GetDirectory(root, items);

  static char buffer[65536];
  for (size_t i = 0; i < members.size() && i < 8; ++i)
  {
    // Never through a temporary copy: the fuzzer writes no files.
    CURL url = PathUtils::CreateArchivePath("zip", CURL(InputPath), members[i].name, "");
    url.SetOptions("?cache=no");
    directory.GetDirectory(PathUtils::CreateArchivePath("zip", CURL(InputPath),
                                                        PathUtils::GetDirectory(members[i].name),
                                                        ""),
                           items);
    XFILE::CZipFile file;
    if (!file.Open(url))
      continue;
    int64_t total = 0;
    ssize_t got = 0;
    while (total < (1 << 20) && (got = file.Read(buffer, sizeof(buffer))) > 0)
      total += got;
    file.Seek(0, SEEK_SET);
    file.Read(buffer, 1000);
    file.Seek(file.GetLength() / 2, SEEK_SET);
    file.Read(buffer, 1000);
    file.Seek(-10, SEEK_END);
    struct stat info;
    file.Stat(&info);
  }
  return 0;
}
