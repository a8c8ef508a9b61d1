#pragma once

// The kit's file access over the program's file system: every NPT_File the
// kit makes opens its path through the file factory (local, special://,
// archives, network shares), and its streams read and write that file.

#include "compat/upnp/UPnPKit.h"

#include <memory>

namespace XFILE
{
class IFile;
}

class NPT_VrinFile : public NPT_FileInterface
{
public:
  explicit NPT_VrinFile(NPT_File& delegator) : m_Delegator(delegator) {}
  ~NPT_VrinFile() override = default;

  int Open(unsigned int mode) override;
  int Close() override;
  int GetInputStream(NPT_InputStreamReference& stream);
  int GetOutputStream(NPT_OutputStreamReference& stream);

  static int GetInfo(const std::string& path, NPT_FileInfo* info);
  // Hands the kit's file hook to this bridge.
  static void Install();

private:
  NPT_File& m_Delegator;
  unsigned int m_Mode = 0;
  // Shared with the streams: the file stays open while one is held.
  std::shared_ptr<XFILE::IFile> m_File;
};
