#pragma once

// The fuzz input as the one local file there is, so that the archive and
// image readers reach it through the file front object as they reach any
// file. Private to the protocol fuzzers.

#include "filesystem/FileFactory.h"
#include "filesystem/IFile.h"
#include "paths/URL.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace fuzzinput
{

inline std::string& Input()
{
  static std::string input;
  return input;
}

inline bool IsInput(const CURL& url, const std::string& name)
{
  return url.GetFileName() == name || url.Get() == name;
}

// Serves Input() under path; every other path is missing.
template<const char* Path>
class CInputFile : public XFILE::IFile
{
public:
  bool Open(const CURL& url) override
  {
    m_position = 0;
    return IsInput(url, Path);
  }
  bool Exists(const CURL& url) override { return IsInput(url, Path); }
  int Stat(const CURL& url, struct stat* buffer) override
  {
    std::memset(buffer, 0, sizeof(*buffer));
    if (!IsInput(url, Path))
    {
      errno = ENOENT;
      return -1;
    }
    buffer->st_size = static_cast<off_t>(Input().size());
    buffer->st_mode = S_IFREG;
    return 0;
  }
  int Stat(struct stat* buffer) override
  {
    std::memset(buffer, 0, sizeof(*buffer));
    buffer->st_size = static_cast<off_t>(Input().size());
    buffer->st_mode = S_IFREG;
    return 0;
  }
  ssize_t Read(void* data, size_t size) override
  {
    const std::string& input = Input();
    const size_t count = m_position < input.size() ? std::min(size, input.size() - m_position) : 0;
    std::memcpy(data, input.data() + m_position, count);
    m_position += count;
    return static_cast<ssize_t>(count);
  }
  int64_t Seek(int64_t position, int whence) override
  {
    const int64_t size = static_cast<int64_t>(Input().size());
    const int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(m_position)
                         : whence == SEEK_END ? size
                                              : 0;
    const int64_t target = base + position;
    if (target < 0)
      return -1;
    m_position = static_cast<size_t>(target);
    return target;
  }
  void Close() override {}
  int64_t GetPosition() override { return static_cast<int64_t>(m_position); }
  int64_t GetLength() override { return static_cast<int64_t>(Input().size()); }

private:
  size_t m_position = 0;
};

template<const char* Path>
XFILE::IFile* NewInputFile()
{
  return new CInputFile<Path>();
}

// Makes the input the only local file, once.
template<const char* Path>
void ServeInput()
{
  static const bool registered =
      (XFILE::CFileFactory::Register(XFILE::FileImplementation::Win32, &NewInputFile<Path>), true);
  (void)registered;
}

} // namespace fuzzinput
