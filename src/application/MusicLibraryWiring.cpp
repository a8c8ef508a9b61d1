// What the video side and the rating actions ask of the music library: a
// music video's artist in it, its folder and art, the art of an artist or
// album for the video art loader, and the playing song's rating. Each call
// opens a database object of its own on the caller's thread.
#include "application/ApplicationServices.h"
#include "application/ApplicationWiring.h"
#include "core/ServiceStore.h"
#include "dialogs/library/LibraryDialogsServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MusicDbUrl.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseFile.h"
#include "music/database/MusicDatabaseServices.h"
#include "paths/URL.h"
#include "player/external/ExternalPlayerServices.h"
#include "playlists/PartyModeServices.h"
#include "playlists/smart/SmartPlayList.h"
#include "playlists/smart/SmartPlaylistServices.h"
#include "rendering/gui/TextureManager.h"
#include "settings/Settings.h"
#include "video/thumbs/VideoThumbServices.h"
#include "video/windows/VideoWindowsServices.h"

#include <memory>
#include <set>

namespace
{

// Moves the playing song's rating by one step, whatever the size of step, within '0' to '5'. The
// rating is a character digit, not a number: from '3' a positive step gives '4'. The caller's item
// receives a copy of the playing song's tag even when the rating then stays the same.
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
  // At either end of the range, or with step 0, nothing is written and no window is told.
  if (next == rating)
    return;

  current.GetMusicInfoTag()->SetRating(next);
  CMusicDatabase db;
  if (db.Open())
  {
    // The song is found by the path of the caller's item, while the tag came from the info
    // manager. If the database does not open, the new rating still reaches the info manager and
    // the windows.
    db.SetSongUserrating(current.GetPath(), next);
    db.Close();
  }
  // The info manager's tag is where the next step starts.
  info->SetCurrentItem(current);
  // The message carries its own copy of the item, so receivers do not depend on the caller's
  // object.
  CGUIMessage update(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateItem, 0,
                     std::make_shared<CFileItem>(current));
  CGUIWindowManager::GetInstance().SendMessage(update);
}

// Handles the media types "actor" and "album"; for others the result is false and art is not
// touched.
bool GetMusicArt(const std::string& mediaType, const std::string& name,
                 const std::vector<std::string>& artists, std::map<std::string, std::string>& art)
{
  CMusicDatabase db;
  if (!db.Open())
    return false;
  bool found = false;
  if (mediaType == "actor")
  {
    // The video side's "actor" is looked up as a music artist, and its art is stored under the
    // type "artist". A negative id means the name was not found, and the art query is then
    // skipped.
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

CDatabase::Filter Where(const std::string& where)
{
  CDatabase::Filter filter;
  filter.where = where;
  return filter;
}

// Party mode draws from what its caller may list: a client from its
// listings, the screen from no locked source.
CDatabase::Filter PartyWhere(CMusicDatabase& db, const std::string& where)
{
  // HideLockedSources comes before HiddenItemsCondition, so that the condition is built with the
  // locked sources already hidden. The condition names songview.idSong, so the result only fits
  // queries over songview. The database must be open when this is called.
  CDatabase::Filter filter = Where(where);
  db.HideLockedSources(true);
  filter.AppendWhere(db.HiddenItemsCondition("song", "songview.idSong"));
  return filter;
}

// The values the media filter and rule dialogs offer for a music field.
bool ListMusicLibrary(const LibraryListing& listing, CFileItemList& items)
{
  using Kind = LibraryListing::Kind;
  CMusicDatabase db;
  if (!db.Open())
    return false;
  // The listing's where text is the whole filter; sort order and limits are left at their
  // defaults.
  const CDatabase::Filter filter = Where(listing.where);
  const std::string& url = listing.url;
  bool listed = false;
  switch (listing.kind)
  {
    case Kind::Genres:
      listed = db.GetGenresNav(url, items, filter, listing.countOnly);
      break;
    case Kind::Years:
      // Years and songs take no countOnly, so the flag has no effect for these two kinds.
      listed = db.GetYearsNav(url, items, filter);
      break;
    case Kind::Artists:
      listed = db.GetArtistsNav(url, items, listing.albumArtistsOnly, -1, -1, -1, filter,
                                SortRequest(), listing.countOnly);
      break;
    case Kind::Albums:
      listed = db.GetAlbumsByWhere(url, filter, items, SortRequest(), listing.countOnly);
      break;
    case Kind::Songs:
      listed = db.GetSongsByWhere(url, filter, items, SortRequest());
      break;
    case Kind::AlbumTypes:
      listed = db.GetAlbumTypesNav(url, items, filter, listing.countOnly);
      break;
    case Kind::Labels:
      listed = db.GetMusicLabelsNav(url, items, filter, listing.countOnly);
      break;
    // A kind not handled above leaves items alone and returns false, the same answer as a failed
    // query.
    default:
      break;
  }
  db.Close();
  return listed;
}

void WirePartyMode()
{
  // Each slot opens and closes its own database object, so no connection is kept between two calls
  // of party mode.
  CServiceStore<PartyModeServices>::Update([](PartyModeServices& party) {
    party.openMusicLibrary = [] {
      CMusicDatabase db;
      // Only tests whether the library can be opened; the connection is closed again at once.
      const bool opened = db.Open();
      db.Close();
      return opened;
    };
    // Turns a smart playlist file into the where text that the song slots below accept. An empty
    // string is also the answer when the file does not load or the database does not open.
    party.getMusicFilter = [](const std::string& path) {
      CSmartPlaylist playlist;
      CMusicDatabase db;
      if (!playlist.Load(path) || !db.Open())
        return std::string();
      // Over "mixed" the song fields are the ones party mode plays by.
      if (playlist.GetType() == "mixed")
        playlist.SetType("songs");
      // GetWhereClause needs a set to collect referenced playlists in; it is not used afterwards.
      std::set<std::string> referenced;
      const std::string where = playlist.GetWhereClause(db, referenced);
      db.Close();
      return where;
    };
    // Returns -1 when the database does not open, and otherwise the count from the query. The ids
    // found are appended, so what the caller already holds in ids is kept.
    party.getSongIds = [](const std::string& where, PartyModeServices::Ids& ids) {
      CMusicDatabase db;
      if (!db.Open())
        return -1;
      PartyModeServices::Ids found;
      const int count = db.GetSongIDs(PartyWhere(db, where), found);
      db.Close();
      ids.insert(ids.end(), found.begin(), found.end());
      return count;
    };
    // The caller's item is replaced only when a song was found. The id is handed straight to the
    // query, so it should be read only after a true result.
    party.getRandomSong = [](const std::string& where, std::shared_ptr<CFileItem>& item, int& id) {
      CMusicDatabase db;
      if (!db.Open())
        return false;
      auto song = std::make_shared<CFileItem>();
      const bool found = db.GetRandomSong(song.get(), id, PartyWhere(db, where));
      db.Close();
      if (found)
        item = song;
      return found;
    };
    party.getSongsByWhere = [](const std::string& where, CFileItemList& items) {
      CMusicDatabase db;
      if (!db.Open())
        return false;
      // The base URL is fixed; which songs are listed depends on the where text and the locked
      // source condition alone.
      const bool listed = db.GetSongsByWhere("musicdb://songs/", PartyWhere(db, where), items,
                                             SortRequest());
      db.Close();
      return listed;
    };
    party.showMusicPlaylist = [] {
      CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
      // Activating only when another window is in front avoids opening the playlist window a
      // second time over itself.
      if (windows.GetActiveWindow() != WindowMusicPlaylist)
        windows.ActivateWindow(WindowMusicPlaylist);
    };
    // Without a database the item stays as it is, and the caller is not told.
    party.setSongProperties = [](CFileItem& item) {
      CMusicDatabase db;
      if (!db.Open())
        return;
      db.SetPropertiesForFileItem(item);
      db.Close();
    };
  });
}

} // namespace

// Each Update below sets only the slots that the music library answers. Other wiring adds to the
// same stores, as WireMusicScans does with isScannerRunning in MusicDatabaseServices, so the slots
// of others must not be reset here.
void WireMusicLibraryLinks()
{
  CServiceStore<MusicDatabaseServices>::Update([](MusicDatabaseServices& music) {
    // Each committed write tells the skin whether the library holds songs.
    music.setLibraryFlag = [](int flag, bool value) {
      // A write can come before the info manager exists; the flag is then dropped, since
      // GetCreatedInstance does not create one.
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->SetLibraryFlag(flag, value);
    };
    music.hasTexture = [](const std::string& name) {
      return CGUITextureManager::GetInstance().HasTexture(name);
    };
  });
  CServiceStore<SmartPlaylistServices>::Update([](SmartPlaylistServices& playlists) {
    playlists.getMusicItems = [](const std::string& url, const SortRequest& sorting,
                                 CFileItemList& items) {
      CMusicDatabase db;
      if (!db.Open())
        return false;
      // The filter is empty because the URL already carries the selection; only the sorting is
      // passed on.
      const bool listed = db.ListItemsOfType(url, items, CDatabase::Filter(), sorting);
      db.Close();
      return listed;
    };
  });
  CServiceStore<LibraryDialogsServices>::Update([](LibraryDialogsServices& dialogs) {
    dialogs.listMusicLibrary = ListMusicLibrary;
    // The caller owns the new object and sees it through its base class, so the dialogs need not
    // know the music type.
    dialogs.createMusicDbUrl = []() -> std::unique_ptr<CDbUrl> {
      return std::make_unique<CMusicDbUrl>();
    };
  });
  CServiceStore<ExternalPlayerServices>::Update([](ExternalPlayerServices& external) {
    // URLs of other protocols come back unchanged, and so does a musicdb URL that resolves to no
    // file. The result is therefore never empty unless the input was.
    external.translateMusicDbUrl = [](const std::string& url) {
      if (CURL(url).GetProtocol() != "musicdb")
        return url;
      const std::string file = XFILE::CMusicDatabaseFile::ResolveSongPath(CURL(url));
      return file.empty() ? url : file;
    };
  });
  WirePartyMode();

  CServiceStore<VideoWindowsServices>::Update([](VideoWindowsServices& video) {
    // Returns -1 when the database does not open, so callers must test for a negative id before
    // using it in the artist slots below.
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
      // Clearing the path makes a failed lookup give an empty string, whatever the query left in
      // it.
      if (!db.GetArtistPath(artistId, path))
        path.clear();
      db.Close();
      return path;
    };
    // An empty string stands for both no database and no art of that type. The explicit
    // std::string keeps both returns of the lambda the same type.
    video.getMusicArtistArt = [](int artistId, const std::string& type) {
      CMusicDatabase db;
      if (!db.Open())
        return std::string();
      const std::string url = db.GetArtForItem(artistId, "artist", type);
      db.Close();
      return url;
    };
    // The art is stored under the media type "artist", the same one that getMusicArtistArt and
    // GetMusicArt read.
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
