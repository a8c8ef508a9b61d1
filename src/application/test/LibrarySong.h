#pragma once

// A song written to a profile's music library by the library's own writers,
// before the program starts, for the running-program tests.

#include "database/Database.h"
#include "music/database/MusicDatabase.h"
#include "settings/AdvancedSettings.h"

#include <filesystem>
#include <string>

namespace playbacktest
{

// One song of one album stored in the library in that folder; its id, or -1.
inline int StoreLibrarySong(const std::filesystem::path& databases, const std::string& file,
                            const std::string& albumTitle, const std::string& artist,
                            const std::string& title)
{
  CAdvancedSettings::GetInstance().Initialize();
  CMusicDatabase db;
  CDbConnectionSettings settings;
  settings.host = databases.string();
  if (!db.Update(settings))
    return -1;
  CAlbum album;
  album.strAlbum = albumTitle;
  album.artistCredits = {CArtistCredit(artist, "", "")};
  CSong song;
  song.strFileName = file;
  song.strTitle = title;
  song.artistCredits = album.artistCredits;
  album.songs = {song};
  const bool stored = db.AddAlbum(album);
  db.Close();
  return stored ? album.songs[0].idSong : -1;
}

} // namespace playbacktest
