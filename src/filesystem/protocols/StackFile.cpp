/*
 * Answers questions about a stack by putting them to CFile for each member that
 * CStackDirectory::GetPaths returns. The stream operations have fixed results and touch no member.
 */
#include "filesystem/protocols/StackFile.h"

#include "filesystem/File.h"
#include "filesystem/protocols/StackDirectory.h"
#include "paths/URL.h"

#include <sys/stat.h>

#include <algorithm>

namespace XFILE
{

CStackFile::~CStackFile() = default;

bool CStackFile::Open(const CURL&)
{
  return false;
}

bool CStackFile::Exists(const CURL& url)
{
  std::vector<std::string> parts;
  return CStackDirectory::GetPaths(url.Get(), parts) &&
         std::all_of(parts.begin(), parts.end(),
                     [](const std::string& part) { return CFile::Exists(part); });
}

int CStackFile::Stat(const CURL& url, struct stat* buffer)
{
  std::vector<std::string> parts;
  if (buffer == nullptr || !CStackDirectory::GetPaths(url.Get(), parts))
    return -1;
  // Summed up in a local record, so the caller's buffer stays untouched when any part fails. Parts
  // of 700 and 300 bytes give 1000.
  struct stat whole = {};
  for (size_t i = 0; i < parts.size(); ++i)
  {
    struct stat part = {};
    if (CFile::Stat(parts[i], &part) != 0)
      return -1;
    if (i == 0)
      whole = part;
    else
    {
      whole.st_size += part.st_size;
      whole.st_blocks += part.st_blocks;
      // Seconds decide first and nanoseconds break a tie; timespec has no ordering of its own.
      whole.st_mtim = std::max(
          whole.st_mtim, part.st_mtim, [](const timespec& a, const timespec& b) {
            return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
          });
    }
  }
  *buffer = whole;
  return 0;
}

ssize_t CStackFile::Read(void*, size_t)
{
  return -1;
}

int64_t CStackFile::Seek(int64_t, int)
{
  return -1;
}

void CStackFile::Close() {}

int64_t CStackFile::GetPosition()
{
  return -1;
}

int64_t CStackFile::GetLength()
{
  // Not the size of the stack, which only Stat reports.
  return 0;
}

std::vector<std::string> CStackFile::MissingParts(const std::string& stackPath, bool useCache)
{
  std::vector<std::string> parts;
  CStackDirectory::GetPaths(stackPath, parts);
  std::erase_if(parts,
                [useCache](const std::string& part) { return CFile::Exists(part, useCache); });
  return parts;
}

bool CStackFile::IsGone(const std::string& stackPath)
{
  std::vector<std::string> parts;
  if (!CStackDirectory::GetPaths(stackPath, parts))
    return true;
  // Asks past the cache. With one of two parts missing, 1 differs from 2 and the stack is not
  // gone.
  return MissingParts(stackPath, false).size() == parts.size();
}

} // namespace XFILE
