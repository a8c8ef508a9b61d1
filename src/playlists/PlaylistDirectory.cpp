#include "playlists/PlaylistDirectory.h"

#include "core/Variant.h"
#include "filesystem/DirectoryFactory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"

#include <cstdint>
#include <string>

namespace XFILE
{

void CPlaylistDirectory::Register()
{
  CDirectoryFactory::Register(DirectoryImplementation::Playlist,
                              []() -> IDirectory* { return new CPlaylistDirectory(); });
}

bool CPlaylistDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  int queue = PLAYLIST::PlaylistNone;
  if (url.IsProtocol("playlistmusic"))
    queue = PLAYLIST::PlaylistMusic;
  else if (url.IsProtocol("playlistvideo"))
    queue = PLAYLIST::PlaylistVideo;
  else
    return false;

  // Made once: a key this long would be allocated for every entry.
  static const std::string positionKey = "playlistposition";
  static const std::string typeKey = "playlisttype";
  const CVariant type(static_cast<int64_t>(queue));
  const PLAYLIST::CPlayList& playlist = PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(queue);
  // The player changes the queue and reads these items on its own thread.
  const auto lock = playlist.Lock();
  // A stored copy would be listed in place of the queue as it changes.
  items.SetCacheToDisc(CFileItemList::CacheType::Never);
  items.Reserve(static_cast<size_t>(playlist.size()));
  for (int i = 0; i < playlist.size(); ++i)
  {
    const std::shared_ptr<CFileItem> item = playlist[i];
    item->SetProperty(positionKey, static_cast<int64_t>(i));
    item->SetProperty(typeKey, type);
    items.Add(item);
  }
  return true;
}

} // namespace XFILE
