/*
 * Looks up and stores art by item path, borrowing the pass's database connection on the pass's
 * thread and opening a private one elsewhere. OnLoaderStart and OnLoaderFinish bracket the time in
 * which borrowing is possible. The program loader builds on this: it takes an item's own art, then
 * the stored entry, then a local file, and stores what it found locally for next time.
 */
#include "pictures/ThumbLoader.h"

#include "filesystem/File.h"
#include "items/FileItem.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDatabase.h"

CThumbLoader::CThumbLoader() : m_textureDatabase(std::make_unique<CTextureDatabase>()) {}

CThumbLoader::~CThumbLoader()
{
  // The pass must end before the database it uses goes.
  StopThread();
}

void CThumbLoader::OnLoaderStart()
{
  // PassDatabase compares callers with this id, which is how it tells the pass from other threads.
  m_passThread = std::this_thread::get_id();
  m_textureDatabase->Open();
}

void CThumbLoader::OnLoaderFinish()
{
  m_textureDatabase->Close();
  // A default id matches no running thread, so from here on every caller gets null from
  // PassDatabase.
  m_passThread = std::thread::id();
}

CTextureDatabase* CThumbLoader::PassDatabase()
{
  return m_passThread.load() == std::this_thread::get_id() ? m_textureDatabase.get() : nullptr;
}

// The path is the key, so an item without one is not looked up. A successful Open is matched by a
// Close even on the borrowed connection.
std::string CThumbLoader::GetCachedImage(const CFileItem& item, const std::string& type)
{
  if (item.GetPath().empty())
    return "";
  CTextureDatabase* database = PassDatabase();
  CTextureDatabase own;
  if (database == nullptr)
    database = &own;
  if (!database->Open())
    return "";
  const std::string image = database->GetTextureForPath(item.GetPath(), type);
  database->Close();
  return image;
}

// Storing is best effort: an item without a path or a database that does not open leaves nothing
// stored, and the caller is not told.
void CThumbLoader::SetCachedImage(const CFileItem& item, const std::string& type,
                                  const std::string& image)
{
  if (item.GetPath().empty())
    return;
  CTextureDatabase* database = PassDatabase();
  CTextureDatabase own;
  if (database == nullptr)
    database = &own;
  if (!database->Open())
    return;
  database->SetTextureForPath(item.GetPath(), type, image);
  database->Close();
}

// Only builds a path and does not check that the file exists. A file "sub/b.avi" inside
// "/films/a.zip" first becomes the folder "sub" in the archive, then the folder holding the
// archive, giving "/films/folder.jpg".
std::string CThumbLoader::GetFolderThumb(const CFileItem& item, const std::string& fileName)
{
  std::string folder = item.GetPath();
  if (PathUtils::IsMultiPath(folder))
    folder = GetServices<PathServices>()->getFirstMultiPath(folder);
  if (PathUtils::IsStack(folder) || PathUtils::IsInRAR(folder) || PathUtils::IsInZIP(folder) ||
      !item.m_bIsFolder)
    folder = PathUtils::GetDirectory(PathUtils::IsStack(folder)
                                         ? GetServices<PathServices>()->getFirstStackedFile(folder)
                                         : folder);
  if (PathUtils::IsInRAR(folder) || PathUtils::IsInZIP(folder))
    folder = PathUtils::GetDirectory(CURL(folder).GetHostName());
  return PathUtils::AddFileToFolder(folder, fileName);
}

// The stack is resolved first because its first file may itself lie in an archive. A member of
// "/a/d.zip" gives "/a/d.tbn", and the folder "/a/b/" gives "/a/b.tbn".
std::string CThumbLoader::GetTBNFile(const CFileItem& item)
{
  std::string path = item.GetPath();
  if (PathUtils::IsStack(path))
    path = GetServices<PathServices>()->getFirstStackedFile(path);
  if (PathUtils::IsInRAR(path) || PathUtils::IsInZIP(path))
    path = CURL(path).GetHostName();
  if (item.m_bIsFolder)
  {
    PathUtils::RemoveSlashAtEnd(path);
    return path + ".tbn";
  }
  return PathUtils::ReplaceExtension(path, ".tbn");
}

bool CThumbLoader::IsOwnListing(const CFileItem& item)
{
  for (const char* listing :
       {"playlistmusic", "playlistvideo", "newplaylist", "newsmartplaylist", "files", "sources"})
    if (PathUtils::IsProtocol(item.GetPath(), listing))
      return true;
  return false;
}

CProgramThumbLoader::~CProgramThumbLoader()
{
  // The pass calls overrides of this class, so it must stop before this part is destroyed; the
  // base destructor would stop it too late.
  StopThread();
}

bool CProgramThumbLoader::LoadItem(CFileItem* item)
{
  const bool cached = LoadItemCached(item);
  const bool lookedUp = LoadItemLookup(item);
  return cached || lookedUp;
}

bool CProgramThumbLoader::LoadItemCached(CFileItem* item)
{
  if (item->IsParentFolder())
    return false;
  return FillThumb(*item);
}

// Returns true even when no thumb is found, so the result does not say whether art was set.
bool CProgramThumbLoader::FillThumb(CFileItem& item)
{
  std::string thumb = item.GetArt("thumb");
  if (thumb.empty())
  {
    thumb = GetCachedImage(item, "thumb");
    if (thumb.empty())
    {
      thumb = GetLocalThumb(item);
      if (thumb.empty())
        return true;
      // Only a local find is written back; the next look-up then succeeds without touching the
      // file system.
      SetCachedImage(item, "thumb", thumb);
    }
  }
  CTextureCache::GetInstance().BackgroundCacheImage(thumb);
  item.SetArt("thumb", thumb);
  return true;
}

std::string CProgramThumbLoader::GetLocalThumb(const CFileItem& item)
{
  if (item.GetPath().empty() || CURL(item.GetPath()).GetProtocol() == "addons" ||
      IsOwnListing(item))
    return "";
  const std::string candidate = item.m_bIsFolder ? GetFolderThumb(item) : GetTBNFile(item);
  return XFILE::CFile::Exists(candidate) ? candidate : "";
}
