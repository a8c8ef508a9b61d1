#pragma once

#include "scripting/lib/AddonClass.h"
#include "scripting/lib/Buffer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace XFILE
{
class CFile;
}

namespace VRINAddon
{
class CLanguageHook;
}

namespace VRINAddon::vrinvfs
{

// A file of the virtual file system a script holds open. A file that failed
// to open behaves as an empty one: length 0, reads empty, writes false.
// Each operation lets the script's other threads run while it waits.
class File : public AddonClass
{
public:
  // Mode starting with "w": written, created or truncated; anything else
  // (none included): read past the file layer's caches.
  File(const std::string& filepath, const char* mode);
  ~File() override;

  // All bytes (numBytes 0) or at most numBytes, up to the end.
  VrinCommons::Buffer readBytes(unsigned long numBytes = 0);
  // The two halves of a read, for a caller with storage of its own: the
  // count a read of numBytes asks for (the length when it is smaller or
  // numBytes is 0; numBytes for a length not known), then up to size bytes
  // into destination, the count read.
  uint64_t readCount(unsigned long numBytes);
  size_t readInto(char* destination, size_t size);
  bool write(VrinCommons::Buffer& buffer);
  int64_t size();
  int64_t seek(int64_t seekBytes, int iWhence);
  // The object stays usable as an unopened file.
  void close();

private:
  std::unique_ptr<XFILE::CFile> m_file;
  CLanguageHook* m_hook;
};

} // namespace VRINAddon::vrinvfs
