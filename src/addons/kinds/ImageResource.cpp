/*
 * Serves an add-on's pictures either from a packed bundle or as plain files. Whether the bundle
 * exists is checked on each request and not remembered, so path lookup and uninstalling both
 * follow what is on disk at that moment. Relative paths are first checked to stay inside the
 * resource folder.
 */
#include "addons/kinds/ImageResource.h"

#include "addons/AddonMgr.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/protocols/BundleReaderCache.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <memory>

namespace ADDON
{

CImageResource::CImageResource(const CPluginExtension* ext) : CResource(ext)
{
  if (ext != nullptr)
    m_type = CAddonMgr::GetInstance().GetExtValue(&ext->configuration, "@type");
}

CImageResource::CImageResource(const AddonProps& props) : CResource(props) {}

// The copy starts without a type, as a record-made one would.
CImageResource::CImageResource(const CImageResource& other) : CResource(other) {}

AddonPtr CImageResource::Clone() const
{
  return std::make_shared<CImageResource>(*this);
}

void CImageResource::OnPreUnInstall()
{
  const std::string bundle = GetBundleUrl();
  if (!bundle.empty())
    CBundleReaderCache::GetInstance().ReleaseReader(CURL(bundle));
}

bool CImageResource::IsAllowed(const std::string& file) const
{
  if (!StaysInside(file))
    return false;
  // The empty path and paths ending in a slash stand for folders, which have no extension to test.
  if (file.empty() || PathUtils::HasSlashAtEnd(file, true))
    return true;
  // Case is ignored: "drama/Poster.JPG" is allowed, "drama/poster.gif" is not.
  const std::string extension = PathUtils::GetExtension(file);
  return TextUtils::EqualsNoCase(extension, ".png") || TextUtils::EqualsNoCase(extension, ".jpg");
}

std::string CImageResource::GetFullPath(const std::string& filePath) const
{
  if (!StaysInside(filePath))
    return "";
  const std::string bundle = GetBundleUrl();
  // The choice is for the whole add-on: once the bundle exists, every path points into it, with no
  // fallback to a plain file of the same name.
  if (bundle.empty())
    return CResource::GetFullPath(filePath);
  return PathUtils::AddFileToFolder(bundle, filePath);
}

std::string CImageResource::GetBundleUrl() const
{
  const std::string bundle = PathUtils::AddFileToFolder(GetResourcePath(), "Textures.tpk");
  if (!XFILE::CFile::Exists(bundle))
    return "";
  return PathUtils::CreateArchivePath("tpk", CURL(bundle), "", "").Get();
}

} // namespace ADDON
