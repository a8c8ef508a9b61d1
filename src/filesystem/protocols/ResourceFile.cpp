#include "filesystem/protocols/ResourceFile.h"

#include "core/Util.h"
#include "filesystem/protocols/AddonServices.h"
#include "paths/URL.h"

namespace XFILE
{

namespace
{

bool IsSeparator(char c)
{
  return c == '/' || c == '\\';
}

bool HasParentSegment(const std::string& path)
{
  size_t start = 0;
  while (start <= path.size())
  {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = path.size();
    if (path.compare(start, end - start, "..") == 0)
      return true;
    start = end + 1;
  }
  return false;
}

// The add-on decides which names it lets through; this keeps whatever it
// allows (and however its path is joined) below its own folder.
bool StaysInside(const std::string& path, std::string folder)
{
  while (!folder.empty() && IsSeparator(folder.back()))
    folder.pop_back();
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
    return false;
  if (path.size() == folder.size())
    return true;
  return IsSeparator(path[folder.size()]) && !HasParentSegment(path.substr(folder.size()));
}

} // namespace

CResourceFile::CResourceFile() : COverrideFile(false) {}

CResourceFile::~CResourceFile() = default;

bool CResourceFile::TranslatePath(const CURL& url, std::string& translated)
{
  translated = url.Get();
  if (!url.IsProtocol("resource"))
    return false;

  const std::string& addonId = url.GetShareName();
  if (addonId.empty())
    return false;
  const std::string& fileName = url.GetFileName();
  const std::string relativePath = fileName.size() > addonId.size()
                                       ? fileName.substr(addonId.size() + 1)
                                       : std::string();
  if (HasParentSegment(relativePath))
    return false;

  const auto addons = ::GetServices<AddonServices>();
  const AddonRecordPtr addon = addons->getAddon(addonId, 0, true);
  if (addon == nullptr || !addon->isResource)
    return false;
  if (!addons->isResourcePathAllowed(addonId, relativePath))
    return false;

  std::string fullPath = addons->getResourceFullPath(addonId, relativePath);
  const CURL full(fullPath);
  // An image resource's pictures may lie in its texture bundle: the bundle
  // file is what must lie inside the add-on, and the member path no step up.
  const bool inBundle = full.IsProtocol("tpk");
  if (!inBundle)
    fullPath = CUtil::ValidatePath(fullPath);
  const std::string confined = inBundle ? CUtil::ValidatePath(full.GetHostName()) : fullPath;
  if (!StaysInside(confined, CUtil::ValidatePath(addon->path)) ||
      (inBundle && HasParentSegment(full.GetFileName())))
    return false;
  translated = fullPath;
  return true;
}

std::string CResourceFile::TranslatePath(const CURL& url)
{
  std::string translated;
  if (!TranslatePath(url, translated))
    return "";
  return translated;
}

} // namespace XFILE
