/*
 * Answers music library queries, writes changed artist, album and song records, and starts scan,
 * export and clean jobs. A query opens a CMusicDatabase, loads records or items, filtered and
 * sorted through a musicdb URL and a SortRequest where the method supports it, and hands them to
 * CItemResultFiller. Before that, AddAlbumDetails or AddSongDetails adds the album and song fields
 * that cost extra lookups, if the request names them. The updates load the stored record,
 * overwrite the fields given, write it back and announce the change. Jobs are built as command
 * texts and sent off once their checks have passed.
 */
#include "jsonrpc/methods/AudioLibraryMethods.h"

#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaTypes.h"
#include "items/MusicDbUrl.h"
#include "items/SortUtils.h"
#include "jsonrpc/methods/ItemResultFiller.h"
#include "jsonrpc/methods/ListResultHelpers.h"
#include "music/MusicInfoTag.h"
#include "music/Song.h"
#include "music/database/MusicDatabase.h"
#include "paths/PathUtils.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <utility>

namespace JSONRPC
{

namespace
{

using namespace ListResultHelpers;

// The queries parse these into a CMusicDbUrl and add ids and filters as options; the two recent
// song queries pass SongsBase on as it stands.
const char* const ArtistsBase = "musicdb://artists/";
const char* const AlbumsBase = "musicdb://albums/";
const char* const SongsBase = "musicdb://songs/";

int Int(const CVariant& value)
{
  return static_cast<int>(value.asInteger());
}

// An empty list gives an empty array and not a null value, because the variant is created with the
// array type.
CVariant IdArray(const std::vector<int>& ids)
{
  CVariant array(CVariant::VariantTypeArray);
  for (int id : ids)
    array.push_back(CVariant(static_cast<int64_t>(id)));
  return array;
}

// The parameters with "artist" among the properties, so that every artist
// object carries its name.
CVariant WithArtistName(const CVariant& parameters)
{
  // Works on a copy, since the request is const. A missing or non-array "properties" is replaced
  // by an empty array first, so that there is a list to append to. If the request already names
  // "artist", the copy simply holds it twice.
  CVariant copy = parameters;
  if (!copy.isMember("properties") || !copy["properties"].isArray())
    copy["properties"] = CVariant(CVariant::VariantTypeArray);
  copy["properties"].push_back("artist");
  return copy;
}

// Writes into an existing item, so that MakeSongItem and CompleteItemFromLibrary fill songs alike.
// An empty title or thumb is skipped and leaves the item's own label and art in place;
// CompleteItemFromLibrary can then still take a label from the path.
void FillFromSong(CFileItem& item, const CSong& song)
{
  item.GetMusicInfoTag()->SetSong(song);
  if (!song.strTitle.empty())
    item.SetLabel(song.strTitle);
  item.m_startOffset = song.iStartOffset;
  item.m_endOffset = song.iEndOffset;
  // Only a song that starts inside its file gets this property; one that starts at 0 goes without
  // it.
  if (song.iStartOffset > 0)
    item.SetProperty("item_start", CVariant(static_cast<int64_t>(song.iStartOffset)));
  if (!song.strThumb.empty())
    item.SetArt("thumb", song.strThumb);
}

// The artist ids are not part of this: both callers add them afterwards with SetArtistIdProperty.
std::shared_ptr<CFileItem> MakeSongItem(const CSong& song)
{
  auto item = std::make_shared<CFileItem>(song.strFileName, false);
  FillFromSong(*item, song);
  return item;
}

// The separator comes from the advanced settings: if it is " / ", the names "A" and "B" become "A
// / B".
std::string Joined(const std::vector<std::string>& items)
{
  return TextUtils::Join(items, CAdvancedSettings::GetInstance().musicItemSeparator);
}

// The field of the parameters when present and not null.
template<typename Apply>
void IfGiven(const CVariant& parameters, const char* key, Apply apply)
{
  // An absent or null member leaves the field untouched, which is what lets an update request name
  // only the fields it changes.
  if (HasNonNullMember(key, parameters))
    apply(parameters[key]);
}

void ReadList(const CVariant& value, std::vector<std::string>& target)
{
  ReadStringList(value, target);
}

// Setters of one record field for IfGiven.
auto SetText(std::string& field)
{
  // The lambda holds a reference to the field, so the record must outlive it. That is given here,
  // as IfGiven runs the setter at once and nobody keeps it. The same goes for the other setters
  // below.
  return [&field](const CVariant& v) { field = v.asString(); };
}

auto SetList(std::vector<std::string>& field)
{
  return [&field](const CVariant& v) { ReadList(v, field); };
}

auto SetNumber(int& field)
{
  return [&field](const CVariant& v) { field = Int(v); };
}

// A list of names stored as one text joined by the item separator.
auto SetJoined(std::string& field)
{
  return [&field](const CVariant& v) {
    // A list of its own is needed because the record field is one text and cannot take the names
    // one by one.
    std::vector<std::string> names;
    ReadList(v, names);
    field = Joined(names);
  };
}

} // namespace

// ---- Item helpers ----

bool AudioLibraryMethods::SelectExtraFields(const std::set<std::string>& wanted,
                                            const CVariant& fields, std::set<std::string>& found)
{
  // Without a list of fields nothing extra is wanted, and the callers then skip their queries per
  // item.
  if (!fields.isArray() || fields.empty())
    return false;
  // Names are taken out of this copy as they are found, so the loop can stop early and a repeated
  // field is not matched twice. With "genreid" wanted and the fields "title", "genreid" and
  // "year", it ends before looking at "year".
  std::set<std::string> left = wanted;
  for (auto it = fields.arrayBegin(); it != fields.arrayEnd() && !left.empty(); ++it)
  {
    if (!it->isString())
      continue;
    const auto name = left.find(it->asString());
    if (name == left.end())
      continue;
    // The name has to be copied before the erase, which makes the iterator invalid.
    found.insert(*name);
    left.erase(name);
  }
  // found is only added to and not cleared, so a caller must pass an empty set for this answer to
  // be about its own fields.
  return !found.empty();
}

// An item without artists still gets the property, as an empty array.
void AudioLibraryMethods::SetArtistIdProperty(const std::vector<int>& ids,
                                              const std::shared_ptr<CFileItem>& item)
{
  item->SetProperty("artistid", IdArray(ids));
}

// The path is the caller's choice: the album lists build one from their own musicdb node, while
// GetAlbumDetails asks the database for it. Genre ids are still missing afterwards and come from
// AddAlbumDetails.
std::shared_ptr<CFileItem> AudioLibraryMethods::MakeAlbumItem(const CAlbum& album,
                                                              const std::string& path)
{
  auto item = std::make_shared<CFileItem>();
  CMusicDatabase::SetItemFromAlbum(*item, path, album);
  // An album's "title" is its name.
  item->GetMusicInfoTag()->SetTitle(album.strAlbum);
  SetArtistIdProperty(album.GetArtistIDArray(), item);
  return item;
}

// Adds the genre ids with one query per item, and only if "genreid" is among the requested
// properties. GetAlbums and others pass a database that is already open, AddLibraryDetails one
// that is not, so the method opens and closes it for itself; the two calls must stay paired on the
// way through.
CallStatus AudioLibraryMethods::AddAlbumDetails(const CVariant& parameters, CFileItemList& items,
                                                CMusicDatabase& database)
{
  if (!database.Open())
    return InternalError;
  std::set<std::string> found;
  if (SelectExtraFields({"genreid"}, parameters["properties"], found))
  {
    for (int i = 0; i < items.Size(); ++i)
    {
      const std::shared_ptr<CFileItem> item = items.Get(i);
      std::vector<int> genres;
      // A failed lookup leaves this one item without the property; the call still succeeds and the
      // other items go on.
      if (database.GetGenresByAlbum(item->GetMusicInfoTag()->GetDatabaseId(), genres))
        item->SetProperty("genreid", IdArray(genres));
    }
  }
  database.Close();
  return Success;
}

// Works like AddAlbumDetails but with two independent lookups, genres by song and artists by
// album. Each runs only if one of its fields was requested, because it costs a query for every
// song in the list.
CallStatus AudioLibraryMethods::AddSongDetails(const CVariant& parameters, CFileItemList& items,
                                               CMusicDatabase& database)
{
  if (!database.Open())
    return InternalError;
  std::set<std::string> found;
  if (SelectExtraFields({"genreid", "albumartist", "albumartistid", "musicbrainzalbumartistid"},
                        parameters["properties"], found))
  {
    // One query serves all three fields, so any of them is enough to need it, and asking for all
    // three costs no more than asking for one.
    const bool albumArtists = found.count("albumartist") || found.count("albumartistid") ||
                              found.count("musicbrainzalbumartistid");
    for (int i = 0; i < items.Size(); ++i)
    {
      const std::shared_ptr<CFileItem> item = items.Get(i);
      const MUSIC_INFO::CMusicInfoTag& tag = *item->GetMusicInfoTag();
      if (found.count("genreid"))
      {
        std::vector<int> genres;
        if (database.GetGenresBySong(tag.GetDatabaseId(), genres))
          item->SetProperty("genreid", IdArray(genres));
      }
      // A song without a valid album id has no album to look up. The query gets the item itself to
      // write to, unlike the genre ids, which come back as a list.
      if (albumArtists && tag.GetAlbumId() > 0)
        database.GetArtistsByAlbum(tag.GetAlbumId(), *item);
    }
  }
  database.Close();
  return Success;
}

// Gives a list loaded elsewhere the same extra fields as the queries here. The content decides
// between album and song details; a list of another kind stays as it is and still counts as a
// success. An empty list returns before the URL is parsed or a database is needed.
CallStatus AudioLibraryMethods::AddLibraryDetails(CFileItemList& list, const CVariant& parameters)
{
  if (list.Size() == 0)
    return Success;
  // A library folder that names no content is of its URL's type.
  std::string content = list.GetContent();
  CMusicDbUrl url;
  if (content.empty() && url.FromString(list.GetPath()))
    content = url.GetType();
  // Not opened here, because the method chosen below opens and closes it itself.
  CMusicDatabase database;
  if (MediaTypes::Matches(content, MediaTypeAlbum))
    return AddAlbumDetails(parameters, list, database);
  if (MediaTypes::Matches(content, MediaTypeSong))
    return AddSongDetails(parameters, list, database);
  return Success;
}

bool AudioLibraryMethods::CompleteItemFromLibrary(const std::string& path,
                                                  const std::shared_ptr<CFileItem>& item,
                                                  const CVariant& parameters)
{
  // For callers without a database at hand; the overload does the opening and closing.
  CMusicDatabase database;
  return CompleteItemFromLibrary(path, item, parameters, database);
}

// Fills the caller's item from the album or song the library holds for the path. The return value
// tells whether that worked, but the item is given a label either way, even if the database does
// not open. An empty path or a null item returns false with nothing touched.
bool AudioLibraryMethods::CompleteItemFromLibrary(const std::string& path,
                                                  const std::shared_ptr<CFileItem>& item,
                                                  const CVariant& parameters,
                                                  CMusicDatabase& database)
{
  if (path.empty() || !item)
    return false;
  bool found = false;
  if (database.Open())
  {
    // The detail methods take a list. This one shares the item's pointer, so what they set ends up
    // in the caller's item.
    CFileItemList one;
    one.Add(item);
    // Only a folder the library holds an album of is looked at: a stream's
    // server that never answers would hold the call.
    const int id = database.GetAlbumIdByPath(path);
    // The id is tested first, so that Exists is not even called for a path without an album. A
    // path that fails either test is looked up as a song file. If the album is there but cannot be
    // loaded, no song lookup follows and found stays false.
    if (id > 0 && XFILE::CDirectory::Exists(path))
    {
      CAlbum album;
      if (database.GetAlbum(id, album, false))
      {
        CMusicDatabase::SetItemFromAlbum(*item, path, album);
        item->GetMusicInfoTag()->SetTitle(album.strAlbum);
        SetArtistIdProperty(album.GetArtistIDArray(), item);
        found = AddAlbumDetails(parameters, one, database) == Success;
      }
    }
    else
    {
      CSong song;
      if (database.GetSongByFilePath(path, song, 0))
      {
        FillFromSong(*item, song);
        SetArtistIdProperty(song.GetArtistIDArray(), item);
        found = AddSongDetails(parameters, one, database) == Success;
      }
    }
    // Pairs with this method's own Open. CollectParameterSongs goes on using the same database
    // object after the call, so an unpaired Close would disturb it.
    database.Close();
  }
  // Never an item without a label in a reply.
  if (item->GetLabel().empty())
    item->SetLabel(CUtil::GetTitleFromPath(path, false));
  // The title taken from the path can be empty as well, so the plain file name is the last resort.
  if (item->GetLabel().empty())
    item->SetLabel(PathUtils::GetFileName(path));
  return found;
}

bool AudioLibraryMethods::CollectParameterSongs(const CVariant& parameters, CFileItemList& list)
{
  CMusicDatabase database;
  return CollectParameterSongs(parameters, list, database);
}

// Gathers songs from three sources in a fixed order: "file", then the artist, album and genre ids
// combined in one query, then "songid". They add up, so a request that names several gets the
// songs of each. One hit is enough for true; false means that no source added anything or that the
// database did not open. The final sort covers the whole list, including items the caller had put
// in before.
bool AudioLibraryMethods::CollectParameterSongs(const CVariant& parameters, CFileItemList& list,
                                                CMusicDatabase& database)
{
  if (!database.Open())
    return false;

  const std::string file = parameters["file"].asString();
  // -1 marks a parameter that was not given, so an id sent as -1 is treated as absent too.
  const auto id = [&parameters](const char* key) {
    return parameters.isMember(key) ? Int(parameters[key]) : -1;
  };
  const int artistId = id("artistid");
  const int albumId = id("albumid");
  const int genreId = id("genreid");

  bool found = false;
  auto item = std::make_shared<CFileItem>();
  // The item may have received a label even when the library does not know the file, but it joins
  // the list only on a true result.
  if (!file.empty() && CompleteItemFromLibrary(file, item, parameters, database))
  {
    list.Add(item);
    found = true;
  }

  if (artistId != -1 || albumId != -1 || genreId != -1)
  {
    // Every id given narrows the songs, 0 included: an id that names no
    // record finds nothing rather than the whole library.
    CMusicDbUrl url;
    url.FromString(SongsBase);
    if (genreId != -1)
      url.AddOption("genreid", genreId);
    if (artistId != -1)
      url.AddOption("artistid", artistId);
    if (albumId != -1)
      url.AddOption("albumid", albumId);
    CFileItemList songs;
    // The size is tested as well, because a query that runs but matches no song must not count as
    // found.
    if (database.GetSongsByWhere(url.ToString(), CDatabase::Filter(), songs, SortRequest()) &&
        songs.Size() > 0)
    {
      list.Append(songs);
      found = true;
    }
  }

  const int songId = id("songid");
  CSong song;
  // The song is loaded first, since MayReach also takes the file name from its record. An unknown
  // or refused id adds nothing here, but songs found above are kept.
  if (songId != -1 && database.GetSong(songId, song) &&
      database.MayReach("song", songId, song.strFileName))
  {
    std::shared_ptr<CFileItem> songItem = MakeSongItem(song);
    SetArtistIdProperty(song.GetArtistIDArray(), songItem);
    list.Add(songItem);
    found = true;
  }
  database.Close();

  if (found)
  {
    const SortAttribute articles = CSettings::Get().GetBool(
                                       CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING)
                                       ? SortAttributeIgnoreArticle
                                       : SortAttributeNone;
    // The first id that applies picks the order: artistid sorts by album, otherwise genreid sorts
    // by artist, and everything else goes by track. With artistid 5 and genreid 3 the list is
    // sorted by album. The article setting is used only for the two orders that compare names.
    if (artistId != -1)
      list.Sort(SortByAlbum, SortOrderAscending, articles);
    else if (genreId != -1)
      list.Sort(SortByArtist, SortOrderAscending, articles);
    else
      list.Sort(SortByTrack, SortOrderAscending, SortAttributeNone);
  }
  return found;
}

// ---- Queries ----

CallStatus AudioLibraryMethods::GetArtists(const std::string& /*method*/,
                                           ITransportLayer* /*transport*/, IClient* /*client*/,
                                           const CVariant& parameterObject, CVariant& result)
{
  CMusicDatabase database;
  CMusicDbUrl url;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  if (!url.FromString(ArtistsBase))
    return InternalError;

  // These three go to GetArtistsNav as arguments and not as URL options; -1 stands for not given.
  int genreId = -1;
  int albumId = -1;
  int songId = -1;
  const CVariant& filter = parameterObject["filter"];
  // The keys are tried in this order and only the first match is used: a filter with "genreid" and
  // "album" is applied by genre id alone. A filter object with none of these keys goes to
  // ApplyFilter, and one that it cannot use makes the request invalid. A filter that is no object
  // is ignored.
  if (filter.type() == CVariant::VariantTypeObject)
  {
    if (filter.isMember("genreid"))
      genreId = Int(filter["genreid"]);
    else if (filter.isMember("genre"))
      url.AddOption("genre", filter["genre"].asString());
    else if (filter.isMember("albumid"))
      albumId = Int(filter["albumid"]);
    else if (filter.isMember("album"))
      url.AddOption("album", filter["album"].asString());
    else if (filter.isMember("songid"))
      songId = Int(filter["songid"]);
    else if (!ApplyFilter(filter, {}, "artists", url))
      return InvalidParams;
  }

  // The setting is the default and is inverted: showing compilation artists means not limiting the
  // list to album artists. A boolean in the request overrides it, while a value of another type is
  // ignored.
  bool albumArtistsOnly = !CSettings::Get().GetBool(
      CSettings::SETTING_MUSICLIBRARY_SHOWCOMPILATIONARTISTS);
  if (parameterObject["albumartistsonly"].type() == CVariant::VariantTypeBoolean)
    albumArtistsOnly = parameterObject["albumartistsonly"].asBoolean();

  SortRequest sorting;
  if (!ReadSortRequest(parameterObject, sorting))
    return InvalidParams;

  CFileItemList items;
  if (!database.GetArtistsNav(url.ToString(), items, albumArtistsOnly, genreId, albumId, songId,
                              CDatabase::Filter(), sorting))
    return InternalError;

  // The last argument is false because the SortRequest already went into the query. The lists in
  // this class whose query takes no SortRequest pass true instead, so the two have to be changed
  // together.
  CItemResultFiller::FillItemListResult("artistid", false, "artists", items,
                                        WithArtistName(parameterObject), result, ListTotal(items),
                                        false);
  return Success;
}

CallStatus AudioLibraryMethods::GetArtistDetails(const std::string& /*method*/,
                                                 ITransportLayer* /*transport*/,
                                                 IClient* /*client*/,
                                                 const CVariant& parameterObject, CVariant& result)
{
  CMusicDatabase database;
  CMusicDbUrl url;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  if (!url.FromString(ArtistsBase))
    return InternalError;
  const int id = Int(parameterObject["artistid"]);
  // A refused id gets the same answer as one that names no artist, so the reply does not tell them
  // apart.
  if (!database.MayReach("artist", id))
    return InvalidParams;
  url.AddOption("artistid", id);

  CFileItemList items;
  // Exactly one artist must match, and the Get(0) below relies on it. A failed query gives the
  // same InvalidParams as an unknown id.
  if (!database.GetArtistsByWhere(url.ToString(), CDatabase::Filter(), items, SortRequest()) ||
      items.Size() != 1)
    return InvalidParams;

  // The extended copy serves both as the parameters and as the source of the field list; taking
  // either from the original request would lose the added "artist".
  const CVariant parameters = WithArtistName(parameterObject);
  CItemResultFiller::FillItemResult("artistid", false, "artistdetails", items.Get(0), parameters,
                                    parameters["properties"], result, false);
  return Success;
}

CallStatus AudioLibraryMethods::GetAlbums(const std::string& /*method*/,
                                          ITransportLayer* /*transport*/, IClient* /*client*/,
                                          const CVariant& parameterObject, CVariant& result)
{
  CMusicDatabase database;
  CMusicDbUrl url;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  if (!url.FromString(AlbumsBase))
    return InternalError;
  if (parameterObject["includesingles"].asBoolean())
    url.AddOption("show_singles", true);
  if (!ApplyFilter(parameterObject["filter"], {"artistid", "artist", "genreid", "genre"}, "albums",
                   url))
    return InvalidParams;

  SortRequest sorting;
  if (!ReadSortRequest(parameterObject, sorting))
    return InvalidParams;

  VECALBUMS albums;
  int total = 0;
  if (!database.GetAlbumsByWhere(url.ToString(), CDatabase::Filter(), albums, total, sorting))
    return InternalError;

  CFileItemList items;
  items.Reserve(albums.size());
  for (const CAlbum& album : albums)
  {
    // A fresh copy for each album, because AppendPath changes the URL and url must remain the base
    // for the next one. Album 42 gets "42/" appended to the albums path.
    CMusicDbUrl path = url;
    path.AppendPath(std::to_string(album.idAlbum) + "/");
    items.Add(MakeAlbumItem(album, path.ToString()));
  }

  const CallStatus status = AddAlbumDetails(parameterObject, items, database);
  if (status != Success)
    return status;

  // The query's total can be larger than the number of albums it loaded: 10 albums out of 250 are
  // reported as 250. Taking the larger value keeps the total from falling below the items in the
  // reply.
  CItemResultFiller::FillItemListResult("albumid", false, "albums", items, parameterObject, result,
                                        std::max(items.Size(), total), false);
  return Success;
}

CallStatus AudioLibraryMethods::GetAlbumDetails(const std::string& /*method*/,
                                                ITransportLayer* /*transport*/, IClient* /*client*/,
                                                const CVariant& parameterObject, CVariant& result)
{
  CMusicDatabase database;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  const int id = Int(parameterObject["albumid"]);
  CAlbum album;
  // An unknown album and a refused one get the same answer. Once the album is known to exist, a
  // path that cannot be found is no longer the caller's mistake and becomes InternalError.
  if (!database.GetAlbum(id, album, false) || !database.MayReach("album", id))
    return InvalidParams;
  std::string path;
  if (!database.GetAlbumPath(id, path))
    return InternalError;

  CFileItemList items;
  items.Add(MakeAlbumItem(album, path));
  const CallStatus status = AddAlbumDetails(parameterObject, items, database);
  if (status != Success)
    return status;

  CItemResultFiller::FillItemResult("albumid", false, "albumdetails", items.Get(0), parameterObject,
                                    parameterObject["properties"], result, false);
  return Success;
}

CallStatus AudioLibraryMethods::GetSongs(const std::string& /*method*/,
                                         ITransportLayer* /*transport*/, IClient* /*client*/,
                                         const CVariant& parameterObject, CVariant& result)
{
  CMusicDatabase database;
  CMusicDbUrl url;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  if (!url.FromString(SongsBase))
    return InternalError;
  // A missing flag counts as true, so the option is added only when the request turns singles off.
  if (!parameterObject["includesingles"].asBoolean(true))
    url.AddOption("singles", false);
  if (!ApplyFilter(parameterObject["filter"],
                   {"artistid", "artist", "genreid", "genre", "albumid", "album"}, "songs", url))
    return InvalidParams;

  SortRequest sorting;
  if (!ReadSortRequest(parameterObject, sorting))
    return InvalidParams;

  CFileItemList items;
  if (!database.GetSongsFullByWhere(url.ToString(), CDatabase::Filter(), items, sorting))
    return InternalError;

  // Has to run before the filler, which can report only what the items already carry.
  const CallStatus status = AddSongDetails(parameterObject, items, database);
  if (status != Success)
    return status;

  CItemResultFiller::FillItemListResult("songid", true, "songs", items, parameterObject, result,
                                        ListTotal(items), false);
  return Success;
}

CallStatus AudioLibraryMethods::GetSongDetails(const std::string& /*method*/,
                                               ITransportLayer* /*transport*/, IClient* /*client*/,
                                               const CVariant& parameterObject, CVariant& result)
{
  CMusicDatabase database;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  CSong song;
  // The order matters: MayReach is given the id and file name out of the record that GetSong has
  // just filled.
  if (!database.GetSong(Int(parameterObject["songid"]), song) ||
      !database.MayReach("song", song.idSong, song.strFileName))
    return InvalidParams;

  CFileItemList items;
  std::shared_ptr<CFileItem> item = MakeSongItem(song);
  SetArtistIdProperty(song.GetArtistIDArray(), item);
  // The list and item share one object, so the details added through items show up in the item
  // handed to the filler.
  items.Add(item);
  const CallStatus status = AddSongDetails(parameterObject, items, database);
  if (status != Success)
    return status;

  CItemResultFiller::FillItemResult("songid", true, "songdetails", item, parameterObject,
                                    parameterObject["properties"], result, false);
  return Success;
}

namespace
{

CallStatus AlbumList(const VECALBUMS& albums, const char* pathFormat,
                     const CVariant& parameterObject, CMusicDatabase& database, CVariant& result)
{
  CFileItemList items;
  items.Reserve(albums.size());
  for (const CAlbum& album : albums)
    items.Add(AudioLibraryMethods::MakeAlbumItem(
        album, TextUtils::Format(pathFormat, static_cast<long>(album.idAlbum))));
  const CallStatus status = AudioLibraryMethods::AddAlbumDetails(parameterObject, items, database);
  if (status != Success)
    return status;
  CItemResultFiller::FillItemListResult("albumid", false, "albums", items, parameterObject, result,
                                        items.Size(), true);
  return Success;
}

// Shared ending of the two recent song queries, which already deliver items and need no
// conversion. AddSongDetails changes the list in place, and if it fails the call ends before
// result is filled.
CallStatus SongList(CFileItemList& items, const CVariant& parameterObject, CMusicDatabase& database,
                    CVariant& result)
{
  const CallStatus status = AudioLibraryMethods::AddSongDetails(parameterObject, items, database);
  if (status != Success)
    return status;
  CItemResultFiller::FillItemListResult("songid", true, "songs", items, parameterObject, result,
                                        items.Size(), true);
  return Success;
}

} // namespace

CallStatus AudioLibraryMethods::GetRecentlyAddedAlbums(const std::string& /*method*/,
                                                       ITransportLayer* /*transport*/,
                                                       IClient* /*client*/,
                                                       const CVariant& parameterObject,
                                                       CVariant& result)
{
  CMusicDatabase database;
  VECALBUMS albums;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  if (!database.GetRecentlyAddedAlbums(albums, 0))
    return InternalError;
  // The format names the node the list came from, so the items lie under recentlyaddedalbums and
  // not under the general albums node.
  return AlbumList(albums, "musicdb://recentlyaddedalbums/%li/", parameterObject, database, result);
}

CallStatus AudioLibraryMethods::GetRecentlyPlayedAlbums(const std::string& /*method*/,
                                                        ITransportLayer* /*transport*/,
                                                        IClient* /*client*/,
                                                        const CVariant& parameterObject,
                                                        CVariant& result)
{
  CMusicDatabase database;
  VECALBUMS albums;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  if (!database.GetRecentlyPlayedAlbums(albums))
    return InternalError;
  return AlbumList(albums, "musicdb://recentlyplayedalbums/%li/", parameterObject, database,
                   result);
}

CallStatus AudioLibraryMethods::GetRecentlyAddedSongs(const std::string& /*method*/,
                                                      ITransportLayer* /*transport*/,
                                                      IClient* /*client*/,
                                                      const CVariant& parameterObject,
                                                      CVariant& result)
{
  CMusicDatabase database;
  // A negative limit becomes 0 before the cast to unsigned; -1 would otherwise turn into
  // 4294967295 with a 32-bit int, which is practically no limit.
  const int count = std::max(0, Int(parameterObject["albumlimit"]));
  CFileItemList items;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  if (!database.GetRecentlyAddedAlbumSongs(SongsBase, items, static_cast<unsigned>(count)))
    return InternalError;
  return SongList(items, parameterObject, database, result);
}

// Reads no "albumlimit", unlike GetRecentlyAddedSongs, so how many songs come back is up to the
// database query.
CallStatus AudioLibraryMethods::GetRecentlyPlayedSongs(const std::string& /*method*/,
                                                       ITransportLayer* /*transport*/,
                                                       IClient* /*client*/,
                                                       const CVariant& parameterObject,
                                                       CVariant& result)
{
  CMusicDatabase database;
  CFileItemList items;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  if (!database.GetRecentlyPlayedAlbumSongs(SongsBase, items))
    return InternalError;
  return SongList(items, parameterObject, database, result);
}

CallStatus AudioLibraryMethods::GetGenres(const std::string& /*method*/,
                                          ITransportLayer* /*transport*/, IClient* /*client*/,
                                          const CVariant& parameterObject, CVariant& result)
{
  CMusicDatabase database;
  CFileItemList items;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  if (!database.GetGenresNav("musicdb://genres/", items, CDatabase::Filter(), false))
    return InternalError;
  // So that "title" can be asked for.
  for (int i = 0; i < items.Size(); ++i)
    items.Get(i)->GetMusicInfoTag()->SetTitle(items.Get(i)->GetLabel());
  // The genre query takes no SortRequest, so true is passed here as in AlbumList, and the total is
  // the number of genres loaded.
  CItemResultFiller::FillItemListResult("genreid", false, "genres", items, parameterObject, result,
                                        items.Size(), true);
  return Success;
}

// ---- Updates ----

CallStatus AudioLibraryMethods::SetArtistDetails(const std::string& /*method*/,
                                                 ITransportLayer* /*transport*/,
                                                 IClient* /*client*/,
                                                 const CVariant& parameterObject, CVariant& result)
{
  const int id = Int(parameterObject["artistid"]);
  CMusicDatabase database;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  CArtist artist;
  // The record is read whole and written back whole, so what the request leaves out keeps its
  // stored value. Success of the read is not enough: the id must be positive too, so that nothing
  // is written for a record that names no artist.
  if (!database.GetArtist(id, artist, true) || artist.idArtist <= 0 ||
      !database.MayReach("artist", id))
    return InvalidParams;

  const CVariant& p = parameterObject;
  IfGiven(p, "artist", SetText(artist.strArtist));
  IfGiven(p, "instrument", SetList(artist.instruments));
  IfGiven(p, "style", SetList(artist.styles));
  IfGiven(p, "mood", SetList(artist.moods));
  IfGiven(p, "born", SetText(artist.strBorn));
  IfGiven(p, "formed", SetText(artist.strFormed));
  IfGiven(p, "description", SetText(artist.strBiography));
  IfGiven(p, "genre", SetList(artist.genre));
  IfGiven(p, "died", SetText(artist.strDied));
  IfGiven(p, "disbanded", SetText(artist.strDisbanded));
  IfGiven(p, "yearsactive", SetList(artist.yearsActive));

  if (!database.WriteArtistDetails(artist))
    return InternalError;
  // Comes after the write has succeeded, so listeners that reload the library on this find the new
  // values.
  BroadcastLibraryUpdate();
  return Acknowledged;
}

CallStatus AudioLibraryMethods::SetAlbumDetails(const std::string& /*method*/,
                                                ITransportLayer* /*transport*/, IClient* /*client*/,
                                                const CVariant& parameterObject, CVariant& result)
{
  const int id = Int(parameterObject["albumid"]);
  CMusicDatabase database;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  CAlbum album;
  // The same checks as in SetArtistDetails, again before the first field is changed.
  if (!database.GetAlbum(id, album, true) || album.idAlbum <= 0 || !database.MayReach("album", id))
    return InvalidParams;

  const CVariant& p = parameterObject;
  IfGiven(p, "title", SetText(album.strAlbum));
  // The request gives a list of names but the album keeps one text, so the names are joined with
  // the item separator.
  IfGiven(p, "artist", SetJoined(album.strArtistDesc));
  IfGiven(p, "description", SetText(album.strReview));
  IfGiven(p, "genre", SetList(album.genre));
  IfGiven(p, "theme", SetList(album.themes));
  IfGiven(p, "mood", SetList(album.moods));
  IfGiven(p, "style", SetList(album.styles));
  IfGiven(p, "type", SetText(album.strType));
  IfGiven(p, "albumlabel", SetText(album.strLabel));
  IfGiven(p, "rating", SetNumber(album.iRating));
  IfGiven(p, "year", SetNumber(album.iYear));

  if (!database.WriteAlbumDetails(album, true))
    return InternalError;
  BroadcastLibraryUpdate();
  return Acknowledged;
}

CallStatus AudioLibraryMethods::SetSongDetails(const std::string& /*method*/,
                                               ITransportLayer* /*transport*/, IClient* /*client*/,
                                               const CVariant& parameterObject, CVariant& result)
{
  const int id = Int(parameterObject["songid"]);
  CMusicDatabase database;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  CSong song;
  // The loaded record must carry the very id asked for, because the write below is addressed by
  // that id and not by the record.
  if (!database.GetSong(id, song) || song.idSong != id ||
      !database.MayReach("song", id, song.strFileName))
    return InvalidParams;

  const CVariant& p = parameterObject;
  IfGiven(p, "title", SetText(song.strTitle));
  IfGiven(p, "artist", SetJoined(song.strArtistDesc));
  IfGiven(p, "genre", SetList(song.genre));
  IfGiven(p, "year", SetNumber(song.iYear));
  // One character "0" to "5": a number outside would store a character
  // that is no rating at all.
  IfGiven(p, "rating", [&](const CVariant& v) {
    song.rating = static_cast<char>('0' + std::clamp(Int(v), 0, 5));
  });
  IfGiven(p, "album", SetText(song.strAlbum));
  // iTrack packs two numbers, the disc in the upper 16 bits and the track in the lower 16. Disc 2,
  // track 5 is 2 * 65536 + 5 = 131077, and setting track 7 turns it into 131079 with the disc
  // kept. A track above 65535 is cut to its lower 16 bits, so it cannot spill into the disc.
  IfGiven(p, "track", [&](const CVariant& v) {
    song.iTrack = static_cast<int>((static_cast<unsigned>(song.iTrack) & 0xffff0000u) |
                                   (static_cast<unsigned>(Int(v)) & 0xffffu));
  });
  // The counterpart keeps the lower 16 bits, so "disc" and "track" can be given alone or together,
  // and the order of these two steps does not matter. The shift is done on an unsigned value,
  // where bits pushed out at the top are simply dropped.
  IfGiven(p, "disc", [&](const CVariant& v) {
    song.iTrack = static_cast<int>((static_cast<unsigned>(Int(v)) << 16) |
                                   (static_cast<unsigned>(song.iTrack) & 0xffffu));
  });
  IfGiven(p, "duration", SetNumber(song.iDuration));
  IfGiven(p, "comment", SetText(song.strComment));
  IfGiven(p, "musicbrainztrackid", SetText(song.strMusicBrainzTrackID));
  IfGiven(p, "playcount", SetNumber(song.iTimesPlayed));
  // A text that is not a database date leaves the stored one.
  IfGiven(p, "lastplayed",
          [&](const CVariant& v) { song.lastPlayed.SetFromDBDateTime(v.asString()); });

  // Success is a positive number here, while the artist and album writes are tested as plain true
  // or false.
  if (database.WriteSongDetails(id, song) <= 0)
    return InternalError;
  BroadcastLibraryUpdate();
  return Acknowledged;
}

// ---- Library jobs ----

std::string AudioLibraryMethods::ScanCommand(const CVariant& parameterObject)
{
  // Builds the text only; Scan checks the library and the folder before sending it.
  return ListResultHelpers::ScanCommand("music", parameterObject);
}

// Builds one of two forms and checks no folder itself; Export does that beforehand. With a "path"
// the command gets false and that path, and "images" and "overwrite" are not looked at. Without
// one it gets true and the two flags, each false when missing.
std::string AudioLibraryMethods::ExportCommand(const CVariant& parameterObject)
{
  const CVariant& options = parameterObject["options"];
  // The path is quoted, since a comma or bracket inside it could otherwise be taken for the end of
  // an argument.
  if (options.type() == CVariant::VariantTypeObject && options.isMember("path"))
    return TextUtils::Format("exportlibrary(music, false, %s)",
                             TextUtils::QuoteParameter(options["path"].asString()).c_str());
  return TextUtils::Format("exportlibrary(music, true, %s, %s)",
                           BoolWord(options["images"].asBoolean(false)),
                           BoolWord(options["overwrite"].asBoolean(false)));
}

std::string AudioLibraryMethods::CleanCommand(const CVariant& parameterObject)
{
  return ListResultHelpers::CleanCommand("music", parameterObject);
}

CallStatus AudioLibraryMethods::Scan(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                     IClient* /*client*/, const CVariant& parameterObject,
                                     CVariant& result)
{
  // Without its library a scan would store nothing and still say it ended.
  CMusicDatabase database;
  if (!database.Open())
    return LibraryNotOpen("music", database, result);
  // Opened just to find out whether it can be; the command is sent without this connection.
  database.Close();
  // Checked before the command is built, so a refused folder starts no scan.
  if (FolderRefused("AudioLibrary.Scan", parameterObject["directory"].asString(), result))
    return InvalidParams;
  return SendBuiltIn(ScanCommand(parameterObject));
}

CallStatus AudioLibraryMethods::Export(const std::string& /*method*/,
                                       ITransportLayer* /*transport*/, IClient* /*client*/,
                                       const CVariant& parameterObject, CVariant& result)
{
  const CVariant& options = parameterObject["options"];
  // This test for "path" has to stay the same as the one in ExportCommand. If the two differed, a
  // folder could end up in the command without having passed FolderRefused. An export without a
  // path has no folder to check.
  if (options.type() == CVariant::VariantTypeObject && options.isMember("path") &&
      FolderRefused("AudioLibrary.Export", options["path"].asString(), result))
    return InvalidParams;
  return StartExport("AudioLibrary.Export", ExportCommand(parameterObject), result);
}

// Neither opens the library nor checks a folder first, unlike Scan; the status of StartMaintenance
// is the whole reply.
CallStatus AudioLibraryMethods::Clean(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                      IClient* /*client*/, const CVariant& parameterObject,
                                      CVariant& /*result*/)
{
  return StartMaintenance(CleanCommand(parameterObject));
}

} // namespace JSONRPC
