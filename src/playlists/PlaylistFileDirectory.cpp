/*
 * Opens a playlist file with whichever loader the factory picks for its path and hands the loaded
 * entries out as a folder listing. Each call builds and loads a list of its own, so nothing is
 * carried over between calls. GetDirectory keeps an unknown format apart from a failed load, while
 * ContainsFiles treats the two alike.
 */
#include "playlists/PlaylistFileDirectory.h"

#include "filesystem/DirectoryFactory.h"
#include "filesystem/File.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "playlists/PlayList.h"
#include "playlists/PlaylistLoaderFactory.h"

#include <memory>

namespace XFILE
{
namespace
{

// Null stands for both an unknown format and a failed load, so a caller that must tell them apart
// cannot use this.
std::unique_ptr<PLAYLIST::CPlayList> LoadPlaylist(const CURL& url)
{
  const std::string path = url.Get();
  std::unique_ptr<PLAYLIST::CPlayList> playlist(PLAYLIST::CPlaylistLoaderFactory::Create(path));
  if (!playlist || !playlist->Load(path))
    return nullptr;
  return playlist;
}

} // namespace

void CPlaylistFileDirectory::Register()
{
  CDirectoryFactory::Register(DirectoryImplementation::PlaylistFile,
                              []() -> IDirectory* { return new CPlaylistFileDirectory(); });
}

bool CPlaylistFileDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  const std::string path = url.Get();
  const std::unique_ptr<PLAYLIST::CPlayList> playlist(
      PLAYLIST::CPlaylistLoaderFactory::Create(path));
  // No loader knows the format: an empty folder, not a failure.
  if (!playlist)
    return true;
  if (!playlist->Load(path))
    return false;
  for (int i = 0; i < playlist->size(); ++i)
  {
    // The shared pointer keeps the entry alive once the local playlist is destroyed on return.
    const std::shared_ptr<CFileItem> item = (*playlist)[i];
    item->m_iprogramCount = i; // keeps the playlist's order when the listing is sorted
    if (item->GetLabel().empty())
      item->SetLabel(item->GetPath());
    items.Add(item);
  }
  return true;
}

bool CPlaylistFileDirectory::ContainsFiles(const CURL& url)
{
  const std::unique_ptr<PLAYLIST::CPlayList> playlist = LoadPlaylist(url);
  // A list with a single entry gives false, one with two gives true.
  return playlist && playlist->size() > 1;
}

bool CPlaylistFileDirectory::Remove(const CURL& url)
{
  return CFile::Delete(url);
}

} // namespace XFILE
