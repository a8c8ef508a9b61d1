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
  return file.find('\\') == std::string::npos && PathUtils::IsContainedRelativePath(file);
}

} // namespace ADDON
