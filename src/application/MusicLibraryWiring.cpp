// What the video side and the rating actions ask of the music library: a
// music video's artist in it, its folder and art, the art of an artist or
// album for the video art loader, and the playing song's rating. Each call
// opens a database object of its own on the caller's thread.
#include "application/ApplicationServices.h"
#include "application/ApplicationWiring.h"
#include "core/ServiceStore.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "video/thumbs/VideoThumbServices.h"
#include "video/windows/VideoWindowsServices.h"

#include <memory>

namespace
{

void ChangeSongRating(CFileItem& current, int step)
{
  CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance();
  if (info == nullptr || !info->GetCurrentItem().HasMusicInfoTag())
    return;
  *current.GetMusicInfoTag() = *info->GetCurrentItem().GetMusicInfoTag();
  const char rating = current.GetMusicInfoTag()->GetRating();
  char next = rating;
  if (step < 0 && rating > '0')
    next = static_cast<char>(rating - 1);
  else if (step > 0 && rating < '5')
    next = static_cast<char>(rating + 1);
  if (next == rating)
    return;

  current.GetMusicInfoTag()->SetRating(next);
  CMusicDatabase db;
  if (db.Open())
  {
    db.SetSongUserrating(current.GetPath(), next);
    db.Close();
  }
  // The info manager's tag is where the next step starts.
  info->SetCurrentItem(current);
  CGUIMessage update(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateItem, 0,
                     std::make_shared<CFileItem>(current));
  CGUIWindowManager::GetInstance().SendMessage(update);
}

bool GetMusicArt(const std::string& mediaType, const std::string& name,
                 const std::vector<std::string>& artists, std::map<std::string, std::string>& art)
{
  CMusicDatabase db;
  if (!db.Open())
    return false;
  bool found = false;
  if (mediaType == "actor")
  {
    const int id = db.GetArtistByName(name);
    found = id >= 0 && db.GetArtForItem(id, "artist", art);
  }
  else if (mediaType == "album")
  {
    const int id = db.GetAlbumByName(name, artists);
    found = id >= 0 && db.GetArtForItem(id, "album", art);
  }
  db.Close();
  return found;
}

} // namespace

void WireMusicLibraryLinks()
{
  CServiceStore<VideoWindowsServices>::Update([](VideoWindowsServices& video) {
    video.findMusicArtist = [](const std::string& name) {
      CMusicDatabase db;
      if (!db.Open())
        return -1;
      const int id = db.GetArtistByName(name);
      db.Close();
      return id;
    };
    video.getMusicArtistPath = [](int artistId) {
      CMusicDatabase db;
      std::string path;
      if (!db.Open())
        return path;
      if (!db.GetArtistPath(artistId, path))
        path.clear();
      db.Close();
      return path;
    };
    video.getMusicArtistArt = [](int artistId, const std::string& type) {
      CMusicDatabase db;
      if (!db.Open())
        return std::string();
      const std::string url = db.GetArtForItem(artistId, "artist", type);
      db.Close();
      return url;
    };
    video.setMusicArtistArt = [](int artistId, const std::string& type, const std::string& url) {
      CMusicDatabase db;
      if (!db.Open())
        return;
      db.SetArtForItem(artistId, "artist", type, url);
      db.Close();
    };
  });
  CServiceStore<VideoThumbServices>::Update(
      [](VideoThumbServices& thumbs) { thumbs.getMusicArt = &GetMusicArt; });
  CServiceStore<ApplicationServices>::Update(
      [](ApplicationServices& application) { application.changeSongRating = &ChangeSongRating; });
}
