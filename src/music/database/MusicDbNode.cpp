#include "music/database/MusicDbNode.h"

#include "core/TextUtils.h"
#include "items/FileItemList.h"
#include "items/MusicDbUrlServices.h"
#include "music/database/MusicDbPath.h"
#include "paths/URL.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace XFILE::MUSICDATABASEDIRECTORY
{

namespace
{

using T = NodeType;

struct NamedNode
{
  NodeType type;
  const char* word;
};

// Matched exactly, case included. The words must agree with those in OverviewRows, from which the
// folder paths are built: a folder whose word is absent here would still parse, but have no
// children.
constexpr NamedNode Overview[] = {
    {T::Genre, "genres"},
    {T::Artist, "artists"},
    {T::Album, "albums"},
    {T::Singles, "singles"},
    {T::Song, "songs"},
    {T::Year, "years"},
    {T::Top100, "top100"},
    {T::AlbumRecentlyAdded, "recentlyaddedalbums"},
    {T::AlbumRecentlyPlayed, "recentlyplayedalbums"},
    {T::AlbumCompilations, "compilations"},
};

// The level picks the table, so "songs" below top100 is SongTop100 while "songs" at the overview
// is Song.
constexpr NamedNode Top100[] = {
    {T::SongTop100, "songs"},
    {T::AlbumTop100, "albums"},
};

template<size_t N>
NodeType ByWord(const NamedNode (&table)[N], const std::string& word)
{
  for (const NamedNode& row : table)
  {
    if (word == row.word)
      return row.type;
  }
  return T::None;
}

// A name read as a decimal number; one outside int names no id.
int32_t NodeNumber(const std::string& name)
{
  // The nameless child that ListChildren makes comes here with an empty name. -1 leaves its own id
  // unnamed, where strtol would read 0.
  if (name.empty())
    return -1;
  // strtol reports overflow through errno but never clears it. Where long has 64 bits, 3000000000
  // is read without error and the int bounds refuse it; where it has 32, ERANGE does.
  errno = 0;
  const long value = std::strtol(name.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
    return -1;
  return static_cast<int32_t>(value);
}

// Every level below the root, an overview word and a top-100 word is named
// by a number.
bool NamesANumber(NodeType type)
{
  return type != T::Root && type != T::Overview && type != T::Top100;
}

// Takes an optional minus and decimal digits only, since strtol alone would also accept " 5", "5x"
// or even "x", the last as 0.
bool IsIdNumber(const std::string& name)
{
  const size_t first = !name.empty() && name[0] == '-' ? 1 : 0;
  // A lone "-" has no digits. Eleven characters fit the longest int, "-2147483648", and keep
  // strtoll below from overflowing; "2147483648" passes here and falls to the range test.
  if (first == name.size() || name.size() > 11)
    return false;
  for (size_t i = first; i < name.size(); ++i)
  {
    if (name[i] < '0' || name[i] > '9')
      return false;
  }
  const long long value = std::strtoll(name.c_str(), nullptr, 10);
  return value >= INT_MIN && value <= INT_MAX;
}

} // namespace

CDirectoryNode::CDirectoryNode(NodeType type, const std::string& name, CDirectoryNode* parent)
    : m_type(type), m_name(name), m_parent(parent)
{}

// Each parent deletes its own parent in turn, up to the root's null. The recursion stays shallow:
// ChildType lets ParsePath build six nodes at most, from root and overview through genre, artist
// and album to song.
CDirectoryNode::~CDirectoryNode()
{
  delete m_parent;
}

NodeType CDirectoryNode::ChildType() const
{
  // "-1" is the name of the "all" entry. Some album levels then need a song type of their own:
  // Song filters by genre, artist and album id, so with -1 as the album it would lose the
  // restriction to, say, the year or the recently added albums.
  const bool all = m_name == "-1";
  switch (m_type)
  {
    case T::Root:
      return T::Overview;
    case T::Overview:
      return ByWord(Overview, m_name);
    case T::Top100:
      return ByWord(Top100, m_name);
    case T::Genre:
      return T::Artist;
    case T::Artist:
      return T::Album;
    case T::Album:
      return T::Song;
    case T::AlbumRecentlyAdded:
      return all ? T::AlbumRecentlyAddedSong : T::Song;
    case T::AlbumRecentlyPlayed:
      return all ? T::AlbumRecentlyPlayedSong : T::Song;
    case T::AlbumTop100:
      return all ? T::AlbumTop100Song : T::Song;
    case T::AlbumCompilations:
      return all ? T::AlbumCompilationsSongs : T::Song;
    case T::Year:
      return T::YearAlbum;
    case T::YearAlbum:
      return all ? T::YearSong : T::Song;
    default:
      return T::None;
  }
}

std::unique_ptr<CDirectoryNode> CDirectoryNode::MakeNode(NodeType type, const std::string& name,
                                                         CDirectoryNode* parent)
{
  switch (type)
  {
    case T::Root:
      return std::make_unique<CDirectoryNodeRoot>(type, name, parent);
    case T::Overview:
      return std::make_unique<CDirectoryNodeOverview>(type, name, parent);
    case T::Top100:
      return std::make_unique<CDirectoryNodeTop100>(type, name, parent);
    case T::Genre:
    case T::Year:
      return std::make_unique<CDirectoryNodeGrouped>(type, name, parent);
    case T::Artist:
      return std::make_unique<CDirectoryNodeArtist>(type, name, parent);
    case T::Album:
      return std::make_unique<CDirectoryNodeAlbum>(type, name, parent);
    case T::AlbumRecentlyAdded:
      return std::make_unique<CDirectoryNodeAlbumRecentlyAdded>(type, name, parent);
    case T::AlbumRecentlyAddedSong:
      return std::make_unique<CDirectoryNodeAlbumRecentlyAddedSong>(type, name, parent);
    case T::AlbumRecentlyPlayed:
      return std::make_unique<CDirectoryNodeAlbumRecentlyPlayed>(type, name, parent);
    case T::AlbumRecentlyPlayedSong:
      return std::make_unique<CDirectoryNodeAlbumRecentlyPlayedSong>(type, name, parent);
    case T::AlbumTop100:
      return std::make_unique<CDirectoryNodeAlbumTop100>(type, name, parent);
    case T::AlbumTop100Song:
      return std::make_unique<CDirectoryNodeAlbumTop100Song>(type, name, parent);
    case T::AlbumCompilations:
      return std::make_unique<CDirectoryNodeAlbumCompilations>(type, name, parent);
    case T::AlbumCompilationsSongs:
      return std::make_unique<CDirectoryNodeAlbumCompilationsSongs>(type, name, parent);
    case T::Song:
      return std::make_unique<CDirectoryNodeSong>(type, name, parent);
    case T::SongTop100:
      return std::make_unique<CDirectoryNodeSongTop100>(type, name, parent);
    case T::YearAlbum:
      return std::make_unique<CDirectoryNodeYearAlbum>(type, name, parent);
    case T::YearSong:
      return std::make_unique<CDirectoryNodeYearSong>(type, name, parent);
    case T::Singles:
      return std::make_unique<CDirectoryNodeSingles>(type, name, parent);
    // None, the child type of a leaf, ends here. No node has taken the parent, so it still belongs
    // to the caller.
    default:
      return nullptr;
  }
}

std::unique_ptr<CDirectoryNode> CDirectoryNode::ParsePath(const std::string& path)
{
  const CURL url(path);
  if (url.GetProtocol() != "musicdb")
    return nullptr;
  std::string names = url.GetFileName();
  if (!names.empty() && names.back() == '/')
    names.pop_back();
  std::vector<std::string> segments{std::string()};
  if (!names.empty())
  {
    for (std::string& segment : TextUtils::Split(names, '/'))
    {
      // "a//b" names no node: an empty name would compose back to another.
      if (segment.empty())
        return nullptr;
      segments.push_back(std::move(segment));
    }
  }

  std::unique_ptr<CDirectoryNode> node;
  NodeType type = T::Root;
  for (const std::string& segment : segments)
  {
    // An id from outside never becomes 0 (everything) by a lax read.
    if (NamesANumber(type) && !IsIdNumber(segment))
      return nullptr;
    // The parent passes to the new node, which owns it from now on.
    std::unique_ptr<CDirectoryNode> next = MakeNode(type, segment, node.get());
    if (!next)
      return nullptr;
    // Released only once the child exists: on the null return above, node still owns the chain and
    // frees it.
    node.release();
    node = std::move(next);
    type = node->ChildType();
  }
  if (!url.GetOptions().empty())
    node->AddOptions(url.GetOptions());
  return node;
}

void CDirectoryNode::GetPathQuery(const std::string& path, CMusicNodeQuery& query)
{
  if (const auto node = ParsePath(path))
    node->FillQuery(query);
}

// Collects names from this node up to the root and writes them in reverse. Empty names, the root's
// and a listing child's, add nothing, so a child made by ListChildren composes to its parent's
// path. Only this node's own options are appended.
std::string CDirectoryNode::ComposePath() const
{
  std::vector<const std::string*> names;
  for (const CDirectoryNode* node = this; node != nullptr; node = node->m_parent)
  {
    if (!node->m_name.empty())
      names.push_back(&node->m_name);
  }
  std::string path = "musicdb://";
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    path += **it + "/";
  const std::string options = m_options.GetOptionsString();
  if (!options.empty())
    path += "?" + options;
  return path;
}

void CDirectoryNode::FillQuery(CMusicNodeQuery& query) const
{
  for (const CDirectoryNode* node = this; node != nullptr; node = node->m_parent)
  {
    switch (node->m_type)
    {
      case T::Genre:
        query.genreId = NodeNumber(node->m_name);
        break;
      case T::Artist:
        query.artistId = NodeNumber(node->m_name);
        break;
      case T::Album:
      case T::AlbumRecentlyAdded:
      case T::AlbumRecentlyPlayed:
      case T::AlbumTop100:
      case T::AlbumCompilations:
      case T::YearAlbum:
        query.albumId = NodeNumber(node->m_name);
        break;
      case T::Year:
        query.year = NodeNumber(node->m_name);
        break;
      case T::AlbumRecentlyAddedSong:
      case T::AlbumRecentlyPlayedSong:
      case T::AlbumTop100Song:
      case T::AlbumCompilationsSongs:
      case T::Song:
      case T::SongTop100:
      case T::YearSong:
        query.songId = NodeNumber(node->m_name);
        break;
      default:
        break;
    }
  }
}

bool CDirectoryNode::ListContent(CFileItemList&) const
{
  return false;
}

CMusicNodeQuery CDirectoryNode::Query() const
{
  CMusicNodeQuery query;
  FillQuery(query);
  return query;
}

bool CDirectoryNode::ListChildren(CFileItemList& items)
{
  // For Genre "5" this is an Artist node without a name, whose Query gives genreId 5 and artistId
  // -1.
  std::unique_ptr<CDirectoryNode> child = MakeNode(ChildType(), std::string(), this);
  if (!child)
    return false;
  child->m_options = m_options;
  const bool listed = child->ListContent(items);
  // Asked of this node, not the child, as the entry depends on this node's own type, child type
  // and path.
  if (listed)
    AddAllItemsEntry(items);
  else
    items.Clear();
  // The child must not take this node with it.
  child->m_parent = nullptr;
  return listed;
}

} // namespace XFILE::MUSICDATABASEDIRECTORY

using namespace XFILE::MUSICDATABASEDIRECTORY;

bool ParseMusicDbPath(const std::string& path, MusicDbPathInfo& info)
{
  const auto node = CDirectoryNode::ParsePath(path);
  if (!node)
    return false;
  CMusicNodeQuery query;
  node->FillQuery(query);
  // Reset only after a successful parse: a bad path leaves info untouched, a good one keeps
  // nothing from earlier use.
  info = MusicDbPathInfo();
  info.nodeType = static_cast<int>(node->GetType());
  info.childType = static_cast<int>(node->ChildType());
  info.artistId = query.artistId;
  info.albumId = query.albumId;
  info.genreId = query.genreId;
  info.songId = query.songId;
  info.year = query.year;
  return true;
}
