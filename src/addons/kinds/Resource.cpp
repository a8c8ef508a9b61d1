#include "addons/kinds/Resource.h"

#include "paths/PathUtils.h"

namespace ADDON
{

std::string CResource::GetResourcePath() const
{
  return PathUtils::AddFileToFolder(Path(), "resources");
}

std::string CResource::GetFullPath(const std::string& filePath) const
{
  if (!StaysInside(filePath))
    return "";
  return PathUtils::AddFileToFolder(GetResourcePath(), filePath);
}

bool CResource::StaysInside(const std::string& file)
{
  if (file.find('\\') != std::string::npos || (!file.empty() && file.front() == '/') ||
      file.find("://") != std::string::npos)
    return false;
  size_t start = 0;
  while (start <= file.size())
  {
    size_t end = file.find('/', start);
    if (end == std::string::npos)
      end = file.size();
    if (file.compare(start, end - start, "..") == 0)
      return false;
    start = end + 1;
  }
  return true;
}

} // namespace ADDON
