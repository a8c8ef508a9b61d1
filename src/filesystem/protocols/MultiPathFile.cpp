#include "filesystem/protocols/MultiPathFile.h"

#include "filesystem/protocols/MultiPathDirectory.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <string>
#include <vector>

namespace XFILE
{

namespace
{
// The file name, and the members of the folder part. The name is one name
// inside the members: "." and ".." would lead out of them.
bool Members(const CURL& url, std::vector<std::string>& members, std::string& fileName)
{
  std::string folder;
  PathUtils::Split(url.Get(), folder, fileName);
  if (fileName.empty() || fileName == "." || fileName == "..")
    return false;
  return CMultiPathDirectory::GetPaths(folder, members);
}
} // namespace

CMultiPathFile::CMultiPathFile() : COverrideFile(false) {}

CMultiPathFile::~CMultiPathFile() = default;

bool CMultiPathFile::Open(const CURL& url)
{
  std::vector<std::string> members;
  std::string fileName;
  if (!Members(url, members, fileName))
    return false;
  for (const std::string& member : members)
  {
    if (m_file.Open(PathUtils::AddFileToFolder(member, fileName), 0))
      return true;
  }
  return false;
}

bool CMultiPathFile::Exists(const CURL& url)
{
  std::vector<std::string> members;
  std::string fileName;
  if (!Members(url, members, fileName))
    return false;
  for (const std::string& member : members)
  {
    if (CFile::Exists(PathUtils::AddFileToFolder(member, fileName), true))
      return true;
  }
  return false;
}

int CMultiPathFile::Stat(const CURL& url, struct stat* buffer)
{
  std::vector<std::string> members;
  std::string fileName;
  if (!Members(url, members, fileName))
    return -1;
  for (const std::string& member : members)
  {
    if (CFile::Stat(PathUtils::AddFileToFolder(member, fileName), buffer) == 0)
      return 0;
  }
  return -1;
}

std::string CMultiPathFile::TranslatePath(const CURL& url)
{
  return url.Get();
}

} // namespace XFILE
