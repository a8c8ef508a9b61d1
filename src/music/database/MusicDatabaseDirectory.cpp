/*
 * Turns a library path into a listing, a label or an answer about its kind, mostly by parsing it
 * into a node. The node's own type, its child type or its query then decides the result.
 * GetDirectory lists the node's children and fills in missing folder icons through DefaultIcon,
 * while BuildLabel reads names from the database and falls back on the table that also supplies
 * those icons. Nodes are not kept between calls, so each question about a path parses it anew.
 */
#include "music/database/MusicDatabaseDirectory.h"

#include "core/LocalizedStringServices.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/FileFactory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseFile.h"
#include "music/database/MusicDatabaseServices.h"
#include "music/database/MusicSearchDirectory.h"
#include "paths/LegacyPathTranslation.h"
#include "paths/URL.h"

#include <memory>
#include <vector>

namespace XFILE
{
using namespace MUSICDATABASEDIRECTORY;

namespace
{

using T = NodeType;
using NodePtr = std::unique_ptr<CDirectoryNode>;

// Label and icon for a folder, keyed by the kind of its children and not by its own type. A label
// of 0 and an empty icon mean none.
struct ChildDecoration
{
  NodeType type;
  uint32_t label;
  const char* icon;
};

constexpr ChildDecoration Decorations[] = {
    {T::Overview, 0, ""},
    {T::Top100, 271, "DefaultMusicTop100.png"},
    {T::Genre, 135, "DefaultMusicGenres.png"},
    {T::Artist, 133, "DefaultMusicArtists.png"},
    {T::Album, 132, "DefaultMusicAlbums.png"},
    {T::AlbumRecentlyAdded, 359, "DefaultMusicRecentlyAdded.png"},
    {T::AlbumRecentlyAddedSong, 359, "DefaultMusicRecentlyAdded.png"},
    {T::AlbumRecentlyPlayed, 517, "DefaultMusicRecentlyPlayed.png"},
    {T::AlbumRecentlyPlayedSong, 517, "DefaultMusicRecentlyPlayed.png"},
    {T::AlbumTop100, 10505, "DefaultMusicTop100Albums.png"},
    {T::AlbumTop100Song, 10505, "DefaultMusicTop100Albums.png"},
    {T::AlbumCompilations, 521, "DefaultMusicCompilations.png"},
    {T::AlbumCompilationsSongs, 521, "DefaultMusicSongs.png"},
    {T::Song, 134, "DefaultMusicSongs.png"},
    {T::SongTop100, 10504, "DefaultMusicTop100Songs.png"},
    {T::Year, 652, "DefaultMusicYears.png"},
    {T::YearAlbum, 652, "DefaultMusicAlbums.png"},
    {T::YearSong, 652, "DefaultMusicSongs.png"},
    {T::Singles, 1050, "DefaultMusicSongs.png"},
};

// Null for a type without a row, such as None, so callers have to test the result.
const ChildDecoration* FindDecoration(NodeType type)
{
  for (const ChildDecoration& row : Decorations)
  {
    if (row.type == type)
      return &row;
  }
  return nullptr;
}

NodePtr Parse(const std::string& path)
{
  return CDirectoryNode::ParsePath(CLegacyPathTranslation::TranslateMusicDbPath(path));
}

} // namespace

void CMusicDatabaseDirectory::Register()
{
  CDirectoryFactory::Register(DirectoryImplementation::MusicDatabase,
                              []() -> IDirectory* { return new CMusicDatabaseDirectory(); });
  CDirectoryFactory::Register(DirectoryImplementation::MusicSearch,
                              []() -> IDirectory* { return new CMusicSearchDirectory(); });
  CFileFactory::Register(FileImplementation::MusicDatabase,
                         []() -> IFile* { return new CMusicDatabaseFile(); });
}

bool CMusicDatabaseDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  const std::string path = CLegacyPathTranslation::TranslateMusicDbPath(url);
  // Set before the path is parsed, so the list carries the translated path even when the call
  // fails.
  items.SetPath(path);
  items.m_dwSize = -1;
  const NodePtr node = CDirectoryNode::ParsePath(path);
  if (!node)
    return false;

  // A failed listing does not return at once: any items it did add still get their icons, and the
  // list its label.
  const bool listed = node->ListChildren(items);
  const auto services = GetServices<MusicDatabaseServices>();
  // One pass under one lock finds the folders without a picture: most
  // listed items have an icon already.
  const std::vector<int> bare = items.FindIndices([](const CFileItem& item) {
    return item.m_bIsFolder && item.GetIconImage().empty() && !item.HasArt("thumb");
  });
  for (const int i : bare)
  {
    const CFileItemPtr item = items.Get(i);
    // The icon follows what the folder holds, and it is set only if its texture is there.
    const std::string icon = DefaultIcon(item->GetPath());
    if (!icon.empty() && services->hasTexture(icon))
      item->SetIconImage(icon);
  }
  items.SetLabel(node->DisplayName());
  return listed;
}

// A path can name a node and still give false: one whose child type is None has nothing to list as
// a folder.
bool CMusicDatabaseDirectory::Exists(const CURL& url)
{
  const NodePtr node = Parse(url.Get());
  return node && node->ChildType() != T::None;
}

NodeType CMusicDatabaseDirectory::GetDirectoryType(const std::string& path)
{
  const NodePtr node = Parse(path);
  return node ? node->GetType() : T::None;
}

NodeType CMusicDatabaseDirectory::ChildNodeType(const std::string& path)
{
  const NodePtr node = Parse(path);
  return node ? node->ChildType() : T::None;
}

bool CMusicDatabaseDirectory::ShowsAlbumInfo(const std::string& path)
{
  // A path that names no node gives None, which falls to the default and so answers true.
  switch (GetDirectoryType(path))
  {
    case T::Overview:
    case T::Top100:
    case T::Genre:
    case T::Artist:
    case T::Year:
      return false;
    default:
      return true;
  }
}

bool CMusicDatabaseDirectory::ListsSongs(const std::string& path)
{
  // Decided by the type of the children, where ShowsAlbumInfo goes by the path's own type.
  switch (ChildNodeType(path))
  {
    case T::AlbumRecentlyAddedSong:
    case T::AlbumRecentlyPlayedSong:
    case T::AlbumTop100Song:
    case T::AlbumCompilationsSongs:
    case T::Song:
    case T::SongTop100:
    case T::YearSong:
    case T::Singles:
      return true;
    default:
      return false;
  }
}

bool CMusicDatabaseDirectory::IsAllEntry(const std::string& path)
{
  // The size test comes first because size() - 4 would wrap round on a shorter path. A path ending
  // in "/-1" without the closing slash does not match.
  return path.size() >= 4 && path.compare(path.size() - 4, 4, "/-1/") == 0;
}

bool CMusicDatabaseDirectory::IsCacheable(const std::string& path)
{
  // Parsed only to be dropped: a listing is never kept, whatever the path.
  Parse(path);
  return false;
}

std::string CMusicDatabaseDirectory::DefaultIcon(const std::string& path)
{
  const ChildDecoration* row = FindDecoration(ChildNodeType(path));
  return row ? row->icon : std::string();
}

bool CMusicDatabaseDirectory::BuildLabel(const std::string& path, std::string& label)
{
  label.clear();
  const NodePtr node = Parse(path);
  if (!node)
    return false;
  CMusicNodeQuery query;
  node->FillQuery(query);
  CMusicDatabase db;
  if (!db.Open())
    return false;
  // A negative id adds nothing, and a separator is added only after earlier text, so an artist and
  // album alone give "ABBA / Arrival".
  if (query.genreId >= 0)
    label += db.GetGenreNameById(query.genreId);
  if (query.artistId >= 0)
  {
    if (!label.empty())
      label += " / ";
    label += db.GetArtistNameById(query.artistId);
  }
  if (query.albumId >= 0)
  {
    if (!label.empty())
      label += " / ";
    label += db.GetAlbumNameById(query.albumId);
  }
  db.Close();

  // Reached when the path names no id, or when the names looked up were all empty. A child type
  // without a row then fails, while a row with label 0 succeeds and leaves the label empty.
  if (label.empty())
  {
    const ChildDecoration* row = FindDecoration(node->ChildType());
    if (row == nullptr)
      return false;
    if (row->label != 0)
      label = GetServices<LocalizedStringServices>()->getLocalizedString(row->label);
  }
  return true;
}

} // namespace XFILE
