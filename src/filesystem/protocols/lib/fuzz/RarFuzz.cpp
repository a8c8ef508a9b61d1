// Arbitrary bytes as a RAR archive: listed, then every listed member is
// extracted into the memory sink through a reader thread. Nothing may
// crash, hang or read outside its buffers; allocations stay bounded.

#include "filesystem/FileFactory.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/lib/RarPort.h"
#include "paths/URL.h"
#include "testsupport/RarStreamReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const char* const INPUT = "/fuzz/input.rar";
// Shared by all CInputFile objects, which keep nothing but a position of their own. It is replaced
// at the start of a run, before any file is opened on it.
std::string g_input;

bool IsInput(const CURL& url)
{
  const std::string& name = url.GetFileName();
  // Compares only the last nine characters, so a folder in front does not matter. The length test
  // comes first because the subtraction would wrap on a shorter name.
  return name.size() >= 9 && name.compare(name.size() - 9, 9, "input.rar") == 0;
}

// The input as the only file there is: every other volume is missing.
class CInputFile : public XFILE::IFile
{
public:
  bool Open(const CURL& url) override
  {
    m_position = 0;
    return IsInput(url);
  }
  bool Exists(const CURL& url) override { return IsInput(url); }
  int Stat(const CURL& url, struct stat* buffer) override
  {
    std::memset(buffer, 0, sizeof(*buffer));
    if (!IsInput(url))
    {
      errno = ENOENT;
      return -1;
    }
    buffer->st_size = static_cast<off_t>(g_input.size());
    buffer->st_mode = S_IFREG;
    return 0;
  }
  ssize_t Read(void* data, size_t size) override
  {
    // The position stays within the input, since Seek refuses targets outside it and Read advances
    // by the clamped count. The subtraction therefore cannot wrap, and at the end the count is 0.
    const size_t count = std::min(size, g_input.size() - m_position);
    std::memcpy(data, g_input.data() + m_position, count);
    m_position += count;
    return static_cast<ssize_t>(count);
  }
  int64_t Seek(int64_t position, int whence) override
  {
    const int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(m_position)
                         : whence == SEEK_END ? static_cast<int64_t>(g_input.size())
                                              : 0;
    const int64_t target = base + position;
    // The end itself is a valid target; a read from there returns 0. A refused seek leaves the
    // position unchanged.
    if (target < 0 || target > static_cast<int64_t>(g_input.size()))
      return -1;
    m_position = static_cast<size_t>(target);
    return target;
  }
  void Close() override {}
  int64_t GetPosition() override { return static_cast<int64_t>(m_position); }
  int64_t GetLength() override { return static_cast<int64_t>(g_input.size()); }

private:
  size_t m_position = 0;
};

XFILE::IFile* NewInputFile()
{
  return new CInputFile();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // A static initializer runs once per process, so the factory is registered on the first input
  // only; the comma expression just supplies a value to store.
  static const bool registered =
      (XFILE::CFileFactory::Register(XFILE::FileImplementation::Win32, &NewInputFile), true);
  (void)registered;
  g_input.assign(reinterpret_cast<const char*>(data), size);

  RarListEntry* list = nullptr;
  RarPortList(INPUT, &list);
  std::vector<std::string> members;
  // Eight members at most, which bounds the work an input with a long list can cause.
  for (RarListEntry* entry = list; entry != nullptr && members.size() < 8; entry = entry->next)
  {
    const std::wstring wide = entry->wideName;
    // The names are copied into strings here because the list is freed before the members are
    // read.
    members.push_back(wide.empty() ? std::string(entry->name) : RarPort::WideToUtf8(wide));
  }
  RarPortFreeList(list);

  for (const std::string& member : members)
  {
    testsupport::CRarStreamReader reader;
    if (!reader.Open(INPUT, member))
      continue;
    char buffer[65536];
    // The total is checked before a read, so it can pass 4 MiB by less than one buffer. An end or
    // an error, 0 or negative, also stops the loop.
    int64_t total = 0;
    ssize_t got = 0;
    // A few MiB of any member are enough to walk its decoder.
    while (total < (4 << 20) && (got = reader.Read(buffer, sizeof(buffer))) > 0)
      total += got;
  }
  return 0;
}
