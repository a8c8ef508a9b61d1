/*
 * Connects smart playlists to the library, URL, database and party mode code by filling callbacks
 * in their service stores. Most callbacks load a playlist from a path, JSON or XML into a local
 * object, copy out what the caller needs and keep nothing between calls. Those for the databases
 * turn the rules into an SQL condition on the connection they are handed, while the party mode
 * ones open and close a video database of their own. The condition from getVideoFilter has the
 * form that the music video callbacks take as where.
 */
#include "playlists/smart/SmartPlaylistsWiring.h"

#include "core/TextUtils.h"
#include "filesystem/FileDirectoryServices.h"
#include "filesystem/library/LibraryServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MusicDbUrlServices.h"
#include "items/VideoDbUrlServices.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseServices.h"
#include "playlists/PartyModeServices.h"
#include "playlists/smart/SmartPlayList.h"
#include "playlists/smart/SmartPlaylistDirectory.h"
#include "playlists/smart/SmartPlaylistServices.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

namespace
{

// Fetches all matching ids through a call that returns one value: the database joins them as
// "3,7,12", which is split again here. DISTINCT sits in the inner query, so an id that the view
// repeats is listed once. An empty where selects every music video.
std::vector<int> MusicVideoIds(CVideoDatabase& db, const std::string& where)
{
  std::string select = "SELECT DISTINCT idMVideo FROM musicvideo_view";
  if (!where.empty())
    select += " WHERE " + where;
  std::vector<int> ids;
  for (const std::string& id : TextUtils::Split(
           db.GetSingleValue("SELECT group_concat(idMVideo) FROM (" + select + ")"), ','))
    ids.push_back(std::atoi(id.c_str()));
  return ids;
}

// The playable file of a music video, labelled with its title.
std::shared_ptr<CFileItem> MusicVideoItem(CVideoDatabase& db, int id)
{
  const std::string where = db.PrepareSQL("idMVideo = %i", id);
  const std::string path = db.GetSingleValue("musicvideo_view", "strPath", where) +
                           db.GetSingleValue("musicvideo_view", "strFileName", where);
  // No path means there is nothing to play, or no such row; callers test for null.
  if (path.empty())
    return nullptr;
  auto item = std::make_shared<CFileItem>(path, false);
  item->SetLabel(db.GetSingleValue("musicvideo_view", "c00", where));
  // The library's id, which the party queue's history goes by.
  CVideoInfoTag& tag = *item->GetVideoInfoTag();
  tag.m_iDbId = id;
  tag.m_type = "musicvideo";
  tag.m_strTitle = item->GetLabel();
  return item;
}

} // namespace

// The callbacks capture nothing, so the slots hold no reference to anything local to this
// function.
void WireSmartPlaylists()
{
  CServiceStore<SmartPlaylistServices>::Update([](SmartPlaylistServices& services) {
    services.getPlaylistByName = [](const std::string& name, const std::string& type) {
      return XFILE::CSmartPlaylistDirectory::GetPlaylistByName(name, type);
    };
    // The database's node listings read the URL's "xsp" option themselves.
    services.getVideoGroups = [](CVideoDatabase& db, const std::string& url,
                                 const SortRequest& sorting, CFileItemList& items) {
      return db.GetItems(url, items, CDatabase::Filter(), sorting);
    };
  });
  CServiceStore<LibraryServices>::Update([](LibraryServices& library) {
    library.listFilterNode = [](const TiXmlElement& node, const std::string& type,
                                const std::string& name, CFileItemList& items) {
      CSmartPlaylist playlist;
      if (!playlist.LoadFromXml(&node))
        return false;
      // Set after loading, so the caller's type and name replace whatever the XML node gave.
      playlist.SetType(type);
      playlist.SetName(name);
      return XFILE::CSmartPlaylistDirectory::GetDirectory(playlist, items);
    };
  });
  CServiceStore<VideoDbUrlServices>::Update([](VideoDbUrlServices& urls) {
    urls.smartPlaylistType = [](const std::string& json, std::string& type) {
      CSmartPlaylist playlist;
      // On failure type keeps the value the caller passed in.
      if (!playlist.LoadFromJson(json))
        return false;
      type = playlist.GetType();
      return true;
    };
  });
  CServiceStore<MusicDbUrlServices>::Update([](MusicDbUrlServices& urls) {
    urls.smartPlaylistType = [](const std::string& json, std::string& type) {
      CSmartPlaylist playlist;
      if (!playlist.LoadFromJson(json))
        return false;
      type = playlist.GetType();
      return true;
    };
  });
  CServiceStore<MusicDatabaseServices>::Update([](MusicDatabaseServices& music) {
    music.loadSmartPlaylist = [](CMusicDatabase& db, const std::string& json,
                                 MusicPlaylistFilter& filter) {
      CSmartPlaylist playlist;
      if (!playlist.LoadFromJson(json))
        return false;
      // Starts empty for each query, so a playlist file expanded for one query can be expanded
      // again in the next.
      std::set<std::string> referenced;
      filter.type = playlist.GetType();
      filter.group = playlist.GetGroup();
      filter.groupMixed = playlist.IsGroupMixed();
      filter.where = playlist.GetWhereClause(db, referenced);
      // Clamped before the cast, as a negative limit would wrap to a huge unsigned one: -5 becomes
      // 0 and not 4294967291 with 32-bit integers.
      filter.limit = static_cast<unsigned int>(std::max(playlist.GetLimit(), 0));
      filter.order = playlist.GetOrder();
      filter.direction = playlist.GetOrderDirection();
      return true;
    };
  });
  CServiceStore<VideoDatabaseServices>::Update([](VideoDatabaseServices& videos) {
    videos.loadSmartPlaylist = [](CVideoDatabase& db, const std::string& json,
                                  SmartPlaylistFilter& filter) {
      CSmartPlaylist playlist;
      if (!playlist.LoadFromJson(json))
        return false;
      std::set<std::string> referenced;
      filter.type = playlist.GetType();
      filter.group = playlist.GetGroup();
      filter.groupMixed = playlist.IsGroupMixed();
      // The rules may need lookups while they are turned into SQL, so they get the connection of
      // the video database that asked, not a new one.
      filter.where = playlist.GetWhereClause(db, referenced);
      filter.limit = static_cast<unsigned int>(std::max(playlist.GetLimit(), 0));
      filter.order = playlist.GetOrder();
      filter.direction = playlist.GetOrderDirection();
      return true;
    };
  });
  CServiceStore<FileDirectoryServices>::Update([](FileDirectoryServices& services) {
    services.smartPlaylistName = [](const std::string& path) {
      CSmartPlaylist playlist;
      // An empty string stands both for a file that does not load and for a playlist without a
      // name.
      return playlist.Load(path) ? playlist.GetName() : std::string();
    };
  });
  CServiceStore<PartyModeServices>::Update([](PartyModeServices& party) {
    party.loadSmartPlaylist = [](const std::string& path, std::string& type) {
      CSmartPlaylist playlist;
      if (!playlist.Load(path))
        return false;
      type = playlist.GetType();
      return true;
    };
    // Only tests whether the library can be opened; no connection is kept for later calls.
    party.openVideoLibrary = [] {
      CVideoDatabase db;
      const bool opened = db.Open();
      db.Close();
      return opened;
    };
    party.getVideoFilter = [](const std::string& path) {
      CSmartPlaylist playlist;
      CVideoDatabase db;
      // The playlist is loaded first, so a file that does not load returns before any database is
      // opened.
      if (!playlist.Load(path) || !db.Open())
        return std::string();
      // Over "mixed" no field has a column, and every rule would select all.
      if (playlist.GetType() == "mixed")
        playlist.SetType("musicvideos");
      std::set<std::string> referenced;
      const std::string where = playlist.GetWhereClause(db, referenced);
      db.Close();
      return where;
    };
    party.getMusicVideoIds = [](const std::string& where, PartyModeServices::Ids& ids) {
      CVideoDatabase db;
      if (!db.Open())
        return -1;
      const std::vector<int> found = MusicVideoIds(db, where);
      db.Close();
      // Appends to ids and leaves earlier entries in place. The 2 marks a video, the same code
      // getLibraryId gives, so the pairs can be compared. The result counts only the ids added
      // here: 0 when nothing matches, -1 when the library does not open.
      for (const int id : found)
        ids.emplace_back(2, id);
      return static_cast<int>(found.size());
    };
    party.getRandomMusicVideo = [](const std::string& where, std::shared_ptr<CFileItem>& item,
                                   int& id) {
      CVideoDatabase db;
      if (!db.Open())
        return false;
      std::string select = "SELECT idMVideo FROM musicvideo_view";
      if (!where.empty())
        select += " WHERE " + where;
      // The database picks the row, so a single id is read instead of the whole list.
      const std::string found = db.GetSingleValue(select +
                                                  db.PrepareSQL(" ORDER BY RANDOM() LIMIT 1"));
      // When no row matches, item and id are left untouched. The result is read from item, so the
      // caller passes it in as null.
      if (!found.empty())
      {
        id = std::atoi(found.c_str());
        item = MusicVideoItem(db, id);
      }
      db.Close();
      return item != nullptr;
    };
    // Returns a kind and an id: 2 for video, 1 for music, and 0 with -1 for an item with neither
    // tag. The video tag is tested first, so an item carrying both counts as video.
    party.getLibraryId = [](const CFileItem& item) {
      if (item.HasVideoInfoTag())
        return std::pair<int, int>{2, item.GetVideoInfoTag()->m_iDbId};
      if (item.HasMusicInfoTag())
        return std::pair<int, int>{1, item.GetMusicInfoTag()->GetDatabaseId()};
      return std::pair<int, int>{0, -1};
    };
    party.getMusicVideosByWhere = [](const std::string& where, CFileItemList& items) {
      CVideoDatabase db;
      if (!db.Open())
        return false;
      for (const int id : MusicVideoIds(db, where))
      {
        // Ids whose item cannot be built are skipped, so the list may be shorter than the matches.
        // The callback still returns true, even with no items, and false means only that the
        // library did not open.
        if (auto item = MusicVideoItem(db, id))
          items.Add(item);
      }
      db.Close();
      return true;
    };
  });
  XFILE::CSmartPlaylistDirectory::Register();
}
