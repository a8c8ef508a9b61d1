#pragma once

// What the file-reading benchmarks share: a sparse file to read and one
// timed whole read through CFile.

#include "filesystem/File.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace bench
{

// A sparse file of the size in /tmp, removed when the object goes; an empty
// path when it could not be made.
class CSparseFile
{
public:
  CSparseFile(int64_t size, const char* name)
  {
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
      return;
    if (ftruncate(fd, size) == 0)
      m_path = pattern;
    else
      unlink(pattern.c_str());
    close(fd);
  }
  ~CSparseFile()
  {
    if (!m_path.empty())
      unlink(m_path.c_str());
  }
  CSparseFile(const CSparseFile&) = delete;
  CSparseFile& operator=(const CSparseFile&) = delete;

  const std::string& Path() const { return m_path; }

private:
  std::string m_path;
};

// Seconds for one whole read in blocks of blockSize; negative when the file
// did not open or the read fell short of expected bytes.
inline double TimedWholeRead(const std::string& url, uint32_t flags, char* buffer, size_t blockSize,
                             int64_t expected)
{
  const auto start = std::chrono::steady_clock::now();
  XFILE::CFile file;
  if (!file.Open(url, flags))
    return -1.0;
  int64_t total = 0;
  for (;;)
  {
    const ssize_t read = file.Read(buffer, blockSize);
    if (read <= 0)
      break;
    total += read;
  }
  file.Close();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return total == expected ? seconds : -1.0;
}

} // namespace bench
