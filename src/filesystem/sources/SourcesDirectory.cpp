#include "filesystem/sources/SourcesDirectory.h"

#include "core/TextUtils.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/File.h"
#include "filesystem/sources/SourcesDirectoryServices.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

namespace XFILE
{

namespace
{

bool IsLibraryOrPlaylistFolder(const CFileItem& item)
{
  const std::string& path = item.GetPath();
  return PathUtils::IsVideoDb(path) || PathUtils::IsMusicDb(path) || item.IsPlugin() ||
         path == "special://musicplaylists/" || path == "special://videoplaylists/" ||
         path == "musicsearch://";
}

std::string IconFor(CFileItem& item, const SourcesDirectoryServices& services)
{
  const std::string& path = item.GetPath();
  const bool optical = item.m_iDriveType == CMediaSource::DriveTypeOptical;
  if (optical && !item.HasArt("thumb"))
  {
    std::string icon;
    CUtil::GetDriveIcon(path, icon);
    if (CFile::Exists("special://temp/dvdicon.tbn"))
      item.SetArt("thumb", "special://temp/dvdicon.tbn");
    return icon;
  }
  if (TextUtils::StartsWithNoCase(path, "addons://"))
    return "DefaultHardDisk.png";
  if (IsLibraryOrPlaylistFolder(item))
    return "DefaultFolder.png";
  if (PathUtils::IsRemote(path))
    return "DefaultNetwork.png";
  if (PathUtils::IsISO9660(path))
    return "DefaultDVDRom.png";
  if (PathUtils::IsDVD(path) || optical)
    return "DefaultDVDFull.png";
  if (PathUtils::IsCDDA(path))
    return "DefaultCDDA.png";
  if (item.IsRemovable() && services.hasTexture("DefaultRemovableDisk.png"))
    return "DefaultRemovableDisk.png";
  return "DefaultHardDisk.png";
}

} // namespace

CSourcesDirectory::~CSourcesDirectory() = default;

void CSourcesDirectory::Register()
{
  CDirectoryFactory::Register(DirectoryImplementation::Sources,
                              []() -> IDirectory* { return new CSourcesDirectory(); });
}

bool CSourcesDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  std::string type = url.GetFileName();
  PathUtils::RemoveSlashAtEnd(type);

  const auto services = GetServices<SourcesDirectoryServices>();
  std::optional<std::vector<CMediaSource>> sources = services->getSources(type);
  if (!sources)
    return false;
  const std::vector<CMediaSource> removable = services->getRemovableDrives();
  sources->insert(sources->end(), removable.begin(), removable.end());
  return GetDirectory(*sources, items);
}

bool CSourcesDirectory::GetDirectory(const std::vector<CMediaSource>& sources, CFileItemList& items)
{
  const auto services = GetServices<SourcesDirectoryServices>();
  const bool masterLocked = services->getMasterLockMode() != 0;
  for (const CMediaSource& source : sources)
  {
    auto item = std::make_shared<CFileItem>(source);
    // Sources named after their path would show a share's credentials.
    if (source.name.find("@") != std::string::npos && source.name.find("://") != std::string::npos)
      item->SetLabel(CURL::GetRedacted(source.name));
    if (TextUtils::StartsWithNoCase(item->GetPath(), "musicsearch://"))
      item->m_bCanQueue = false;

    item->SetIconImage(IconFor(*item, *services));
    const bool locked = source.hasLock == CMediaSource::LockStateLocked && masterLocked;
    item->SetOverlayImage(locked ? CGUIListItem::ICON_OVERLAY_LOCKED
                                 : CGUIListItem::ICON_OVERLAY_NONE);
    items.Add(item);
  }
  return true;
}

bool CSourcesDirectory::Create(const CURL& /*url*/)
{
  return false;
}

bool CSourcesDirectory::Exists(const CURL& /*url*/)
{
  return true;
}

bool CSourcesDirectory::Remove(const CURL& /*url*/)
{
  return false;
}

} // namespace XFILE
