// What each level of the musicdb:// tree is called and lists. Every listing
// opens a database object of its own and closes it again.

#include "core/LocalizedStringServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MusicDbUrl.h"
#include "items/SortUtils.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDbNode.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <memory>
#include <string>

namespace XFILE::MUSICDATABASEDIRECTORY
{

namespace
{

using T = NodeType;

// A row of a fixed menu level: the path word of a folder and the id of the localized string that
// names it.
struct LabelledNode
{
  NodeType type;
  const char* word;
  uint32_t label;
};

// Row order is the order in which the folders are listed. Each word becomes a path segment that
// ChildType looks up again in the Overview table, so a new row needs its twin there.
constexpr LabelledNode OverviewRows[] = {
    {T::Genre, "genres", 135},
    {T::Artist, "artists", 133},
    {T::Album, "albums", 132},
    {T::Singles, "singles", 1050},
    {T::Song, "songs", 134},
    {T::Year, "years", 652},
    {T::Top100, "top100", 271},
    {T::AlbumRecentlyAdded, "recentlyaddedalbums", 359},
    {T::AlbumRecentlyPlayed, "recentlyplayedalbums", 517},
    {T::AlbumCompilations, "compilations", 521},
};

// Needs the same words as the Top100 table that ChildType reads, or a listed folder could not be
// opened.
constexpr LabelledNode Top100Rows[] = {
    {T::SongTop100, "songs", 10504},
    {T::AlbumTop100, "albums", 10505},
};

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// Finds the label for a node's own name, so "genres" gives the string of id 135. A word outside
// the table gives an empty label.
template<size_t N>
std::string LabelOf(const LabelledNode (&rows)[N], const std::string& word)
{
  for (const LabelledNode& row : rows)
  {
    if (word == row.word)
      return Localized(row.label);
  }
  return std::string();
}

// "-1" is every album of the level above; other names are album ids.
std::string AlbumName(const std::string& name)
{
  // Answered before the database is opened, since "-1" is no album's id but the name of the "all"
  // entry.
  if (name == "-1")
    return Localized(15102);
  CMusicDatabase db;
  if (!db.Open())
    return std::string();
  // ParsePath has already checked that such a name is a whole decimal number within int, so atoi
  // reads all of it.
  const std::string title = db.GetAlbumNameById(std::atoi(name.c_str()));
  db.Close();
  return title;
}

// Album records as folders below the node's path.
bool ListAlbums(const std::string& base, const VECALBUMS& albums, CFileItemList& items)
{
  for (const CAlbum& album : albums)
  {
    auto item = std::make_shared<CFileItem>();
    CMusicDatabase::SetItemFromAlbum(*item, base + std::to_string(album.idAlbum) + "/", album);
    items.Add(item);
  }
  // No albums is still a successful listing; failure is decided by the query that fetched them.
  return true;
}

// Runs one query on a database opened just for it. The result is kept until after Close, and a
// database that does not open counts as a failed listing, for which ListChildren clears the items.
template<typename Call>
bool WithDatabase(Call call)
{
  CMusicDatabase db;
  if (!db.Open())
    return false;
  const bool listed = call(db);
  db.Close();
  return listed;
}

} // namespace

// Runs on the node whose children were just listed, so ChildType names the kind of the items and
// m_type the level they hang from.
void CDirectoryNode::AddAllItemsEntry(CFileItemList& items) const
{
  CMusicDbUrl url;
  if (!url.FromString(ComposePath()))
    return;
  // With one item or none, an entry for all of them would offer nothing more.
  if (!CSettings::Get().GetBool(CSettings::SETTING_MUSICLIBRARY_SHOWALLITEMS) ||
      items.GetObjectCount() <= 1)
    return;

  std::string label;
  switch (ChildType())
  {
    case T::Artist:
      if (m_type != T::Overview)
        label = Localized(15103);
      break;
    case T::Album:
      if (m_type != T::Overview)
        label = Localized(15102);
      break;
    case T::AlbumRecentlyAdded:
    case T::AlbumRecentlyPlayed:
    case T::AlbumTop100:
    case T::AlbumCompilations:
    case T::YearAlbum:
      label = Localized(15102);
      break;
    default:
      return;
  }
  if (label.empty())
    return;

  // The level's own path, not the options the URL derives from it.
  std::string path = ComposePath();
  const size_t options = path.find('?');
  path.insert(options == std::string::npos ? path.size() : options, "-1/");
  auto all = std::make_shared<CFileItem>(path, true);
  all->SetLabel(label);
  all->SetLabelPreformatted(true);
  all->m_bCanQueue = false;
  // The sort mark and the place of insertion follow the same setting, so they agree on which end
  // the entry belongs to.
  const bool onBottom = CAdvancedSettings::GetInstance().musicLibraryAllItemsOnBottom;
  all->m_specialSort = onBottom ? SortSpecialOnBottom : SortSpecialOnTop;
  // At the top, the entry goes behind a parent-folder item if the list starts with one, hence
  // index 1 instead of 0.
  if (onBottom)
    items.Add(all);
  else
    items.AddFront(all, items.Size() > 0 && items.Get(0)->IsParentFolder() ? 1 : 0);
}

std::string CDirectoryNodeOverview::DisplayName() const
{
  return LabelOf(OverviewRows, GetName());
}

bool CDirectoryNodeOverview::ListContent(CFileItemList& items) const
{
  // Both stay false when the database does not open, which hides these two folders but still lists
  // the others, so the overview itself never fails.
  bool singles = false;
  bool compilations = false;
  CMusicDatabase db;
  if (db.Open())
  {
    singles = db.CountSingles() > 0;
    compilations = db.CountCompilationAlbums() > 0;
    db.Close();
  }
  const std::string base = ComposePath();
  for (const LabelledNode& row : OverviewRows)
  {
    if ((row.type == T::Singles && !singles) || (row.type == T::AlbumCompilations && !compilations))
      continue;
    auto item = std::make_shared<CFileItem>(base + row.word + "/", true);
    item->SetLabel(Localized(row.label));
    item->m_bCanQueue = false;
    items.Add(item);
  }
  return true;
}

std::string CDirectoryNodeTop100::DisplayName() const
{
  return LabelOf(Top100Rows, GetName());
}

// A fixed menu that needs no database: both rows are listed even if the library is empty.
bool CDirectoryNodeTop100::ListContent(CFileItemList& items) const
{
  const std::string base = ComposePath();
  for (const LabelledNode& row : Top100Rows)
  {
    auto item = std::make_shared<CFileItem>(base + row.word + "/", true);
    item->SetLabel(Localized(row.label));
    items.Add(item);
  }
  return true;
}

// The word is the item type handed to the database, both for looking up a name and for listing. It
// comes from the node type because genres and years share this class.
std::string CDirectoryNodeGrouped::ItemTypeWord() const
{
  if (GetType() == T::Genre)
    return "genres";
  if (GetType() == T::Year)
    return "years";
  return std::string();
}

std::string CDirectoryNodeGrouped::DisplayName() const
{
  CMusicDatabase db;
  if (!db.Open())
    return std::string();
  const std::string name = db.GetItemNameById(ItemTypeWord(), std::atoi(GetName().c_str()));
  db.Close();
  return name;
}

bool CDirectoryNodeGrouped::ListContent(CFileItemList& items) const
{
  return WithDatabase([&](CMusicDatabase& db) {
    return db.ListItemsOfType(ComposePath(), ItemTypeWord(), items, CDatabase::Filter(),
                              SortRequest());
  });
}

std::string CDirectoryNodeArtist::DisplayName() const
{
  if (GetName() == "-1")
    return Localized(15103);
  CMusicDatabase db;
  if (!db.Open())
    return std::string();
  const std::string name = db.GetArtistNameById(std::atoi(GetName().c_str()));
  db.Close();
  return name;
}

bool CDirectoryNodeArtist::ListContent(CFileItemList& items) const
{
  const CMusicNodeQuery query = Query();
  // The setting is inverted: showing compilation artists means not limiting the list to album
  // artists.
  const bool albumArtistsOnly = !CSettings::Get().GetBool(
      CSettings::SETTING_MUSICLIBRARY_SHOWCOMPILATIONARTISTS);
  return WithDatabase([&](CMusicDatabase& db) {
    return db.GetArtistsNav(ComposePath(), items, albumArtistsOnly, query.genreId, -1, -1,
                            CDatabase::Filter(), SortRequest());
  });
}

std::string CDirectoryNodeAlbum::DisplayName() const
{
  return AlbumName(GetName());
}

bool CDirectoryNodeAlbum::ListContent(CFileItemList& items) const
{
  const CMusicNodeQuery query = Query();
  return WithDatabase([&](CMusicDatabase& db) {
    return db.GetAlbumsNav(ComposePath(), items, query.genreId, query.artistId, CDatabase::Filter(),
                           SortRequest());
  });
}

std::string CDirectoryNodeAlbumRecentlyAdded::DisplayName() const
{
  return AlbumName(GetName());
}

bool CDirectoryNodeAlbumRecentlyAdded::ListContent(CFileItemList& items) const
{
  return WithDatabase([&](CMusicDatabase& db) {
    VECALBUMS albums;
    // The albums are turned into items only if the query succeeds; otherwise the false result goes
    // up to ListChildren.
    return db.GetRecentlyAddedAlbums(albums, 0) && ListAlbums(ComposePath(), albums, items);
  });
}

// Used below the "-1" entry of the recently added albums; a single album there leads to
// CDirectoryNodeSong instead.
bool CDirectoryNodeAlbumRecentlyAddedSong::ListContent(CFileItemList& items) const
{
  return WithDatabase(
      [&](CMusicDatabase& db) { return db.GetRecentlyAddedAlbumSongs(ComposePath(), items, 0); });
}

std::string CDirectoryNodeAlbumRecentlyPlayed::DisplayName() const
{
  return AlbumName(GetName());
}

bool CDirectoryNodeAlbumRecentlyPlayed::ListContent(CFileItemList& items) const
{
  return WithDatabase([&](CMusicDatabase& db) {
    VECALBUMS albums;
    return db.GetRecentlyPlayedAlbums(albums) && ListAlbums(ComposePath(), albums, items);
  });
}

bool CDirectoryNodeAlbumRecentlyPlayedSong::ListContent(CFileItemList& items) const
{
  return WithDatabase(
      [&](CMusicDatabase& db) { return db.GetRecentlyPlayedAlbumSongs(ComposePath(), items); });
}

std::string CDirectoryNodeAlbumTop100::DisplayName() const
{
  CMusicDatabase db;
  if (!db.Open())
    return std::string();
  const std::string title = db.GetAlbumNameById(std::atoi(GetName().c_str()));
  db.Close();
  return title;
}

bool CDirectoryNodeAlbumTop100::ListContent(CFileItemList& items) const
{
  return WithDatabase([&](CMusicDatabase& db) {
    VECALBUMS albums;
    return db.GetTop100Albums(albums) && ListAlbums(ComposePath(), albums, items);
  });
}

bool CDirectoryNodeAlbumTop100Song::ListContent(CFileItemList& items) const
{
  return WithDatabase(
      [&](CMusicDatabase& db) { return db.GetTop100AlbumSongs(ComposePath(), items); });
}

std::string CDirectoryNodeAlbumCompilations::DisplayName() const
{
  return AlbumName(GetName());
}

bool CDirectoryNodeAlbumCompilations::ListContent(CFileItemList& items) const
{
  // Unlike the recently added, recently played and top-100 albums, these are put into the list by
  // the database call itself, without ListAlbums.
  return WithDatabase(
      [&](CMusicDatabase& db) { return db.ListCompilationAlbums(ComposePath(), items); });
}

bool CDirectoryNodeAlbumCompilationsSongs::ListContent(CFileItemList& items) const
{
  return WithDatabase(
      [&](CMusicDatabase& db) { return db.ListCompilationSongs(ComposePath(), items); });
}

bool CDirectoryNodeSong::ListContent(CFileItemList& items) const
{
  const CMusicNodeQuery query = Query();
  return WithDatabase([&](CMusicDatabase& db) {
    return db.GetSongsNav(ComposePath(), items, query.genreId, query.artistId, query.albumId,
                          SortRequest());
  });
}

bool CDirectoryNodeSongTop100::ListContent(CFileItemList& items) const
{
  return WithDatabase([&](CMusicDatabase& db) { return db.GetTop100(ComposePath(), items); });
}

std::string CDirectoryNodeYearAlbum::DisplayName() const
{
  return AlbumName(GetName());
}

bool CDirectoryNodeYearAlbum::ListContent(CFileItemList& items) const
{
  const CMusicNodeQuery query = Query();
  return WithDatabase(
      [&](CMusicDatabase& db) { return db.GetAlbumsByYear(ComposePath(), items, query.year); });
}

bool CDirectoryNodeYearSong::ListContent(CFileItemList& items) const
{
  const CMusicNodeQuery query = Query();
  return WithDatabase(
      [&](CMusicDatabase& db) { return db.GetSongsByYear(ComposePath(), items, query.year); });
}

bool CDirectoryNodeSingles::ListContent(CFileItemList& items) const
{
  return WithDatabase([&](CMusicDatabase& db) {
    // Filter and sort request are default ones, so the composed path is the only argument that can
    // tell singles from other songs.
    return db.GetSongsByWhere(ComposePath(), CDatabase::Filter(), items, SortRequest());
  });
}

} // namespace XFILE::MUSICDATABASEDIRECTORY
