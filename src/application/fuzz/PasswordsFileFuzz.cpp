// passwords.xml as an earlier run or another program left it: the input is
// the profile's file, loaded by the password manager and asked for the
// credentials of a few shares. Nothing may crash, hang or read outside its
// buffers.

#include "application/PasswordManager.h"
#include "core/Log.h"
#include "core/LogLevels.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "paths/URL.h"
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
  testsupport::CTempFolder folder{"pemtar-fuzz-passwords"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Tree tree;
  tree.folder.Write("profile/passwords.xml",
                    std::string(reinterpret_cast<const char*>(data), size));
  CPasswordManager& passwords = CPasswordManager::GetInstance();
  passwords.Clear();
  passwords.Load();
  for (const char* share : {"smb://nas/films/a.mkv", "nfs://nas:2049/music/", "sftp://user@host/"})
  {
    CURL url(share);
    passwords.AuthenticateURL(url);
  }
  return 0;
}
