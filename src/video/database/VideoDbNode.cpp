#include "video/database/VideoDbNode.h"

#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "items/Field.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "items/VideoDbUrl.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace XFILE::VIDEODATABASEDIRECTORY
{
namespace
{

using T = VideoNodeType;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// One row ties a path segment to the node type it leads to and to the id of its localized label.
struct NodeEntry
{
  VideoNodeType type;
  const char* name;
  uint32_t label;
};

// Used to read paths and to name nodes. The overview builds its listing separately, so a segment
// added there must be added here too, or its path leads nowhere.
constexpr NodeEntry OverviewChildren[] = {
    {T::MoviesOverview, "movies", 342},
    {T::TvShowsOverview, "tvshows", 20343},
    {T::MusicVideosOverview, "musicvideos", 20389},
    {T::RecentlyAddedMovies, "recentlyaddedmovies", 20386},
    {T::RecentlyAddedEpisodes, "recentlyaddedepisodes", 20387},
    {T::RecentlyAddedMusicVideos, "recentlyaddedmusicvideos", 20390},
};
// The order of the rows is the order in which ListEntries adds the folders.
constexpr NodeEntry MoviesChildren[] = {
    {T::Genre, "genres", 135}, {T::TitleMovies, "titles", 369},   {T::Year, "years", 562},
    {T::Actor, "actors", 344}, {T::Director, "directors", 20348}, {T::Studio, "studios", 20388},
    {T::Set, "sets", 20434},   {T::Country, "countries", 20451},  {T::Tag, "tags", 20459},
};
constexpr NodeEntry TvShowsChildren[] = {
    {T::Genre, "genres", 135}, {T::TitleTvShows, "titles", 369}, {T::Year, "years", 562},
    {T::Actor, "actors", 344}, {T::Studio, "studios", 20388},    {T::Tag, "tags", 20459},
};
// The "artists" segment leads to the Actor type; CDirectoryNodeGrouped tells the two apart by the
// content number.
constexpr NodeEntry MusicVideosChildren[] = {
    {T::Genre, "genres", 135},
    {T::TitleMusicVideos, "titles", 369},
    {T::Year, "years", 562},
    {T::Actor, "artists", 133},
    {T::MusicVideoAlbum, "albums", 132},
    {T::Director, "directors", 20348},
    {T::Studio, "studios", 20388},
    {T::Tag, "tags", 20459},
};

template<size_t N>
const NodeEntry* FindEntry(const NodeEntry (&table)[N], const std::string& name)
{
  for (const NodeEntry& entry : table)
  {
    if (name == entry.name)
      return &entry;
  }
  return nullptr;
}

// An unknown name gives None, for which CreateNode makes no node, so a mistyped segment ends the
// path.
template<size_t N>
VideoNodeType EntryType(const NodeEntry (&table)[N], const std::string& name)
{
  const NodeEntry* entry = FindEntry(table, name);
  return entry ? entry->type : T::None;
}

template<size_t N>
std::string EntryLabel(const NodeEntry (&table)[N], const std::string& name)
{
  const NodeEntry* entry = FindEntry(table, name);
  return entry ? Localized(entry->label) : std::string();
}

// The database of one operation: its own connection, closed with it (the
// SQLite layer hands a closed connection on to the next one on its file).
class COpenedDatabase
{
public:
  // Relies on m_db being declared before m_open, because members are initialized in the order of
  // their declaration.
  COpenedDatabase() : m_open(m_db.Open()) {}
  ~COpenedDatabase() { m_db.Close(); }
  // A copy would close the connection a second time in its destructor.
  COpenedDatabase(const COpenedDatabase&) = delete;
  COpenedDatabase& operator=(const COpenedDatabase&) = delete;

  bool IsOpen() const { return m_open; }
  CVideoDatabase* operator->() { return &m_db; }

private:
  CVideoDatabase m_db;
  bool m_open;
};

// The language file's text is not a trusted printf format: only its first
// integer conversion is filled.
std::string WithNumber(std::string text, int number)
{
  // "%d" is searched for in the whole text before "%i" is tried. "Season %d" with 3 becomes
  // "Season 3"; a text with neither is returned unchanged.
  for (const char* conversion : {"%d", "%i"})
  {
    const size_t at = text.find(conversion);
    if (at != std::string::npos)
      return text.replace(at, 2, std::to_string(number));
  }
  return text;
}

// The path should end with a slash, as those of the callers here do. Folders added this way can't
// be queued for playback.
void AddFolder(CFileItemList& items, const std::string& path, const std::string& label,
               bool onTop = false)
{
  auto item = std::make_shared<CFileItem>(path, true);
  item->SetLabel(label);
  item->m_bCanQueue = false;
  if (onTop)
    item->m_specialSort = SortSpecialOnTop;
  items.Add(item);
}

class CDirectoryNodeRoot : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  VideoNodeType GetChildType() const override { return T::Overview; }
};

class CDirectoryNodeOverview : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  VideoNodeType GetChildType() const override { return EntryType(OverviewChildren, GetName()); }
  std::string GetLocalizedName() const override { return EntryLabel(OverviewChildren, GetName()); }

protected:
  // Offers only the kinds of content that the library holds. If the database can't be opened, the
  // list is empty but still counts as listed.
  bool GetContent(CFileItemList& items) const override
  {
    COpenedDatabase db;
    const bool movies = db.IsOpen() && db->HasContent(1);
    const bool shows = db.IsOpen() && db->HasContent(2);
    const bool musicVideos = db.IsOpen() && db->HasContent(3);
    std::vector<std::pair<std::string, uint32_t>> entries;
    // With the setting on, the entry points at "movies/titles/" and skips the level with genres,
    // years and so on. Those segments parse like any other path.
    auto flat = [](const char* name) {
      const bool on = CSettings::Get().GetBool(CSettings::SETTING_ZEVOZORA_FLATTEN);
      return std::string(name) + (on ? "/titles" : "");
    };
    if (movies)
      entries.emplace_back(flat("movies"), 342);
    if (shows)
      entries.emplace_back(flat("tvshows"), 20343);
    if (musicVideos)
      entries.emplace_back(flat("musicvideos"), 20389);
    if (movies)
      entries.emplace_back("recentlyaddedmovies", 20386);
    if (shows)
      entries.emplace_back("recentlyaddedepisodes", 20387);
    if (musicVideos)
      entries.emplace_back("recentlyaddedmusicvideos", 20390);

    const std::string path = BuildPath();
    for (const auto& [entry, label] : entries)
    {
      AddFolder(items, path + entry + "/", Localized(label));
      items.Get(items.Size() - 1)->SetLabelPreformatted(true);
    }
    return true;
  }
};

// The three overviews below the library overview list their table as folders.
template<size_t N>
bool ListEntries(const CDirectoryNode& node, const NodeEntry (&table)[N], CFileItemList& items,
                 bool onTop, bool withSets)
{
  CVideoDbUrl url;
  if (!url.FromString(node.BuildPath()))
    return false;
  for (const NodeEntry& entry : table)
  {
    if (entry.type == T::Set && !withSets)
      continue;
    // Each folder starts from a fresh copy, since AppendPath changes the URL it is called on.
    CVideoDbUrl child(url);
    child.AppendPath(std::string(entry.name) + "/");
    AddFolder(items, child.ToString(), Localized(entry.label), onTop);
  }
  return true;
}

class CDirectoryNodeMoviesOverview : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  VideoNodeType GetChildType() const override { return EntryType(MoviesChildren, GetName()); }
  std::string GetLocalizedName() const override { return EntryLabel(MoviesChildren, GetName()); }

protected:
  bool GetContent(CFileItemList& items) const override
  {
    // If the database can't be opened the sets folder is kept. The inner block closes the
    // connection before the folders are built.
    bool withSets = true;
    {
      COpenedDatabase db;
      if (db.IsOpen())
        withSets = db->HasSets();
    }
    return ListEntries(*this, MoviesChildren, items, false, withSets);
  }
};

class CDirectoryNodeTvShowsOverview : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  VideoNodeType GetChildType() const override
  {
    // The segment "0" is not in the table: it leads straight to episodes, without a show or season
    // between.
    if (GetName() == "0")
      return T::Episodes;
    return EntryType(TvShowsChildren, GetName());
  }
  std::string GetLocalizedName() const override { return EntryLabel(TvShowsChildren, GetName()); }

protected:
  bool GetContent(CFileItemList& items) const override
  {
    return ListEntries(*this, TvShowsChildren, items, false, true);
  }
};

class CDirectoryNodeMusicVideosOverview : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  VideoNodeType GetChildType() const override { return EntryType(MusicVideosChildren, GetName()); }
  std::string GetLocalizedName() const override
  {
    return EntryLabel(MusicVideosChildren, GetName());
  }

protected:
  bool GetContent(CFileItemList& items) const override
  {
    return ListEntries(*this, MusicVideosChildren, items, true, true);
  }
};

// Serves all levels that list values such as genres, years or actors. The node type chooses the
// kind of value, and the content number from the overview segment chooses what a value leads to.
class CDirectoryNodeGrouped : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  // A genre leads to movies under "movies" and to shows under "tvshows". For music videos an
  // artist leads to albums first: below "musicvideos/artists/7" come albums, and below an album
  // the videos.
  VideoNodeType GetChildType() const override
  {
    const int content = Query().content;
    if (content == 1)
      return T::TitleMovies;
    if (content == 3)
      return GetType() == T::Actor ? T::MusicVideoAlbum : T::TitleMusicVideos;
    return T::TitleTvShows;
  }
  std::string GetLocalizedName() const override
  {
    COpenedDatabase db;
    if (!db.IsOpen())
      return std::string();
    // The segment is the value's id, so its name has to be read from the database.
    return db->GetItemById(ItemType(), NodeNumber(GetName()));
  }

protected:
  bool GetContent(CFileItemList& items) const override
  {
    COpenedDatabase db;
    if (!db.IsOpen())
      return false;
    const std::string itemType = ItemType();
    CVideoDbUrl url;
    // An empty item type means that the node type has no group of values, and the listing fails
    // rather than asking for an unnamed one.
    if (itemType.empty() || !url.FromString(BuildPath()))
      return false;
    return db->GetItems(url.ToString(), Query().content, itemType, items, CDatabase::Filter(),
                        SortRequest());
  }

private:
  std::string ItemType() const
  {
    switch (GetType())
    {
      case T::Genre:
        return "genres";
      case T::Actor:
        // The same node type is asked for under another name when the content is music videos.
        return Query().content == 3 ? "artists" : "actors";
      case T::Year:
        return "years";
      case T::Director:
        return "directors";
      case T::Studio:
        return "studios";
      case T::MusicVideoAlbum:
        return "albums";
      case T::Set:
        return "sets";
      case T::Country:
        return "countries";
      case T::Tag:
        return "tags";
      default:
        return std::string();
    }
  }
};

class CDirectoryNodeTitleMovies : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;

protected:
  bool GetContent(CFileItemList& items) const override
  {
    COpenedDatabase db;
    if (!db.IsOpen())
      return false;
    // Ids of levels that are not in the path keep the defaults of CDbNodeQuery. For
    // "movies/genres/5" the genre is 5.
    const CDbNodeQuery q = Query();
    return db->GetMoviesNav(BuildPath(), items, q.genreId, q.year, q.actorId, q.directorId,
                            q.studioId, q.countryId, q.setId, q.tagId, SortRequest());
  }
};

class CDirectoryNodeTitleTvShows : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  VideoNodeType GetChildType() const override { return T::Seasons; }
  std::string GetLocalizedName() const override
  {
    COpenedDatabase db;
    return db.IsOpen() ? db->GetTvShowTitleById(NodeNumber(GetName())) : std::string();
  }

protected:
  bool GetContent(CFileItemList& items) const override
  {
    COpenedDatabase db;
    if (!db.IsOpen())
      return false;
    const CDbNodeQuery q = Query();
    return db->GetTvShowsNav(BuildPath(), items, q.genreId, q.year, q.actorId, q.directorId,
                             q.studioId, q.tagId, SortRequest());
  }
};

class CDirectoryNodeSeasons : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;
  VideoNodeType GetChildType() const override { return T::Episodes; }
  std::string GetLocalizedName() const override
  {
    // Negative numbers are special: -2 shows the name of the level above, and -1 has the same
    // label as the folder that AddAllItemsFolder creates. Season 0 has a text of its own, and
    // other numbers are put into a pattern.
    const int season = NodeNumber(GetName());
    if (season == -2)
      return GetParent() ? GetParent()->GetLocalizedName() : std::string();
    if (season == -1)
      return Localized(20366);
    if (season == 0)
      return Localized(20381);
    return WithNumber(Localized(20358), season);
  }

protected:
  bool GetContent(CFileItemList& items) const override
  {
    COpenedDatabase db;
    if (!db.IsOpen())
      return false;
    const CDbNodeQuery q = Query();
    // Actor and director come first here, where the other listing calls with ids begin with genre
    // and year. The arguments go by position, so the order needs care.
    return db->GetSeasonsNav(BuildPath(), items, q.actorId, q.directorId, q.genreId, q.year,
                             q.tvShowId, true);
  }
};

class CDirectoryNodeEpisodes : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;

protected:
  bool GetContent(CFileItemList& items) const override
  {
    COpenedDatabase db;
    if (!db.IsOpen())
      return false;
    const CDbNodeQuery q = Query();
    // Season -2 is passed on as -1, so both list the same episodes; they differ in the name shown
    // for the level.
    return db->GetEpisodesNav(BuildPath(), items, q.genreId, q.year, q.actorId, q.directorId,
                              q.tvShowId, q.season == -2 ? -1 : q.season, SortRequest());
  }
};

class CDirectoryNodeTitleMusicVideos : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;

protected:
  bool GetContent(CFileItemList& items) const override
  {
    COpenedDatabase db;
    if (!db.IsOpen())
      return false;
    const CDbNodeQuery q = Query();
    return db->GetMusicVideosNav(BuildPath(), items, q.genreId, q.year, q.actorId, q.directorId,
                                 q.studioId, q.albumId, q.tagId, SortRequest());
  }
};

// The listing method is a template argument, so one class serves movies, episodes and music
// videos, which differ only in the call.
template<bool (CVideoDatabase::*List)(const std::string&, CFileItemList&, unsigned int)>
class CDirectoryNodeRecentlyAdded : public CDirectoryNode
{
public:
  using CDirectoryNode::CDirectoryNode;

protected:
  bool GetContent(CFileItemList& items) const override
  {
    COpenedDatabase db;
    if (!db.IsOpen())
      return false;
    // A pointer to member needs the object itself, so the plain database pointer is fetched from
    // the wrapper and dereferenced.
    return (*db.operator->().*List)(BuildPath(), items, 0);
  }
};

using CDirectoryNodeRecentlyAddedMovies =
    CDirectoryNodeRecentlyAdded<&CVideoDatabase::GetRecentlyAddedMoviesNav>;
using CDirectoryNodeRecentlyAddedEpisodes =
    CDirectoryNodeRecentlyAdded<&CVideoDatabase::GetRecentlyAddedEpisodesNav>;
using CDirectoryNodeRecentlyAddedMusicVideos =
    CDirectoryNodeRecentlyAdded<&CVideoDatabase::GetRecentlyAddedMusicVideosNav>;

// The first row must stay first: both lookups at the end return it when nothing matches.
constexpr GroupName Groups[] = {
    {"", FieldUnknown, false, 571},
    {"none", FieldNone, false, 231},
    {"sets", FieldSet, true, 20434},
    {"genres", FieldGenre, false, 135},
    {"years", FieldYear, false, 652},
    {"actors", FieldActor, false, 344},
    {"directors", FieldDirector, false, 20348},
    {"writers", FieldWriters, false, 20418},
    {"studios", FieldStudio, false, 20388},
    {"countries", FieldCountry, false, 20451},
    {"artists", FieldArtist, false, 133},
    {"albums", FieldAlbum, false, 132},
    {"tags", FieldTag, false, 20459},
};

} // namespace

// Reads a path segment as a number. Text without leading digits gives 0, "12abc" gives 12, and a
// number beyond the range of int gives -1.
int32_t NodeNumber(const std::string& name)
{
  // strtol sets errno on overflow but doesn't reset it on success, so an old ERANGE would spoil
  // the result.
  errno = 0;
  const long value = std::strtol(name.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
    return -1;
  return static_cast<int32_t>(value);
}

// Files one segment under the field its node type stands for. Types that only choose a branch,
// such as the movies overview, change nothing.
void CDbNodeQuery::SetQueryParam(VideoNodeType type, const std::string& name)
{
  if (type == T::Overview)
  {
    // The overview segment is a word, so it is handled before the conversion to a number. The
    // values agree with those given to HasContent: 1 movies, 2 shows, 3 music videos. Other
    // segments, also an empty one, count as 1.
    content = name == "tvshows" ? 2 : name == "musicvideos" ? 3 : 1;
    return;
  }
  const int32_t number = NodeNumber(name);
  switch (type)
  {
    case T::Genre:
      genreId = number;
      break;
    case T::Actor:
      actorId = number;
      break;
    case T::TitleMovies:
    case T::RecentlyAddedMovies:
      movieId = number;
      break;
    case T::Year:
      year = number;
      break;
    case T::Director:
      directorId = number;
      break;
    case T::TitleTvShows:
      tvShowId = number;
      break;
    case T::Seasons:
      season = number;
      break;
    case T::Episodes:
    case T::RecentlyAddedEpisodes:
      episodeId = number;
      break;
    case T::Studio:
      studioId = number;
      break;
    case T::RecentlyAddedMusicVideos:
    case T::TitleMusicVideos:
      musicVideoId = number;
      break;
    case T::MusicVideoAlbum:
      albumId = number;
      break;
    case T::Set:
      setId = number;
      break;
    case T::Country:
      countryId = number;
      break;
    case T::Tag:
      tagId = number;
      break;
    default:
      break;
  }
}

// The new node takes over the parent, which must therefore come from new or be detached before
// this node is destroyed.
CDirectoryNode::CDirectoryNode(VideoNodeType type, const std::string& name, CDirectoryNode* parent)
    : m_type(type), m_name(name), m_parent(parent)
{}

CDirectoryNode::~CDirectoryNode()
{
  // Deleting the parent runs its destructor in turn, up to the root.
  delete m_parent;
  m_parent = nullptr;
}

// Returns a node that the caller owns, or null for a type without a class. On null the parent has
// not been taken over and still belongs to the caller.
CDirectoryNode* CDirectoryNode::CreateNode(VideoNodeType type, const std::string& name,
                                           CDirectoryNode* parent)
{
  switch (type)
  {
    case T::Root:
      return new CDirectoryNodeRoot(type, name, parent);
    case T::Overview:
      return new CDirectoryNodeOverview(type, name, parent);
    case T::MoviesOverview:
      return new CDirectoryNodeMoviesOverview(type, name, parent);
    case T::TvShowsOverview:
      return new CDirectoryNodeTvShowsOverview(type, name, parent);
    case T::MusicVideosOverview:
      return new CDirectoryNodeMusicVideosOverview(type, name, parent);
    case T::Genre:
    case T::Actor:
    case T::Year:
    case T::Director:
    case T::Studio:
    case T::MusicVideoAlbum:
    case T::Set:
    case T::Country:
    case T::Tag:
      return new CDirectoryNodeGrouped(type, name, parent);
    case T::TitleMovies:
      return new CDirectoryNodeTitleMovies(type, name, parent);
    case T::TitleTvShows:
      return new CDirectoryNodeTitleTvShows(type, name, parent);
    case T::Seasons:
      return new CDirectoryNodeSeasons(type, name, parent);
    case T::Episodes:
      return new CDirectoryNodeEpisodes(type, name, parent);
    case T::RecentlyAddedMovies:
      return new CDirectoryNodeRecentlyAddedMovies(type, name, parent);
    case T::RecentlyAddedEpisodes:
      return new CDirectoryNodeRecentlyAddedEpisodes(type, name, parent);
    case T::TitleMusicVideos:
      return new CDirectoryNodeTitleMusicVideos(type, name, parent);
    case T::RecentlyAddedMusicVideos:
      return new CDirectoryNodeRecentlyAddedMusicVideos(type, name, parent);
    default:
      return nullptr;
  }
}

// Walks the path from the root down. For "movies/genres/5" the nodes are Root, Overview "movies",
// MoviesOverview "genres" and Genre "5", whose child type is TitleMovies. The caller owns the last
// node and with it the chain.
CDirectoryNode* CDirectoryNode::ParsePath(const std::string& path)
{
  const CURL url(path);
  // The leading empty segment is the root's. It also counts towards MaxSegments.
  std::vector<std::string> segments{std::string()};
  for (const std::string& segment : TextUtils::Split(url.GetFileName(), '/'))
  {
    if (!segment.empty())
      segments.push_back(segment);
  }
  if (segments.size() > MaxSegments)
    return nullptr;

  CDirectoryNode* node = nullptr;
  VideoNodeType type = T::Root;
  for (const std::string& segment : segments)
  {
    // If no node can be made, the chain so far is kept. Segments after an unknown name are
    // dropped: "movies/nosuch/5" ends at the node "nosuch", which can't be listed.
    CDirectoryNode* next = CreateNode(type, segment, node);
    if (next == nullptr)
      break;
    node = next;
    type = node->GetChildType();
    if (type == T::None)
      break;
  }
  // Options are attached to the last node only, and GetChildren hands them on to the child it
  // lists.
  if (node != nullptr && !url.GetOptions().empty())
    node->AddOptions(url.GetOptions());
  return node;
}

// Leaves the query unchanged when the path has too many segments.
void CDirectoryNode::GetNodeQuery(const std::string& path, CDbNodeQuery& query)
{
  const std::unique_ptr<CDirectoryNode> node(ParsePath(path));
  if (node)
    node->CollectQueryParams(query);
}

// The inverse of ParsePath. Names are collected from this node up to the root and written in
// reverse. Empty names are skipped, so the nameless child made by GetChildren has the same path as
// the node it lists.
std::string CDirectoryNode::BuildPath() const
{
  std::vector<const std::string*> names;
  for (const CDirectoryNode* node = this; node != nullptr; node = node->m_parent)
  {
    if (!node->m_name.empty())
      names.push_back(&node->m_name);
  }
  std::string path = "videodb://";
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    path += **it + "/";
  const std::string options = m_options.GetOptionsString();
  if (!options.empty())
    path += "?" + options;
  return path;
}

// Goes from this node up to the root. If two nodes fill the same field, the one nearer the root is
// written last and wins.
void CDirectoryNode::CollectQueryParams(CDbNodeQuery& query) const
{
  for (const CDirectoryNode* node = this; node != nullptr; node = node->m_parent)
    query.SetQueryParam(node->m_type, node->m_name);
}

CDbNodeQuery CDirectoryNode::Query() const
{
  CDbNodeQuery query;
  CollectQueryParams(query);
  return query;
}

bool CDirectoryNode::GetContent(CFileItemList&) const
{
  return false;
}

// Lists the level below this node. False means that there is no such level or that its listing
// failed; in the latter case the items are cleared, so no partial list is handed out.
bool CDirectoryNode::GetChildren(CFileItemList& items)
{
  std::unique_ptr<CDirectoryNode> child(CreateNode(GetChildType(), std::string(), this));
  if (!child)
    return false;
  child->SetOptions(m_options);
  const bool listed = child->GetContent(items);
  if (listed)
    AddAllItemsFolder(items);
  else
    items.Clear();
  // The child borrowed this node as its parent. Without detaching it, the child's destructor would
  // delete the node that is still running.
  child->RemoveParent();
  return listed;
}

// Adds an entry that stands for all seasons of a show or all albums. It is called on the listed
// node itself, so "-1/" is appended to that node's path: "tvshows/titles/12/" gives
// "tvshows/titles/12/-1/", which parses as season -1.
void CDirectoryNode::AddAllItemsFolder(CFileItemList& items) const
{
  // With at most one item the extra entry would lead to nothing new.
  if (!CSettings::Get().GetBool(CSettings::SETTING_VIDEOLIBRARY_SHOWALLITEMS) ||
      items.GetObjectCount() <= 1)
    return;
  CVideoDbUrl url;
  if (!url.FromString(BuildPath()))
    return;
  // The kind of items is worked out from the path stored in the list. Only lists of seasons or
  // albums get the entry.
  const std::unique_ptr<CDirectoryNode> listed(ParsePath(items.GetPath()));
  if (!listed)
    return;
  const VideoNodeType childType = listed->GetChildType();
  if (childType != T::Seasons && childType != T::MusicVideoAlbum)
    return;

  CVideoDbUrl allUrl(url);
  allUrl.AppendPath("-1/");
  std::shared_ptr<CFileItem> all;
  if (childType == T::Seasons)
  {
    all = std::make_shared<CFileItem>(allUrl.ToString(), true);
    all->SetLabel(Localized(20366));
    int watched = 0;
    int unwatched = 0;
    // Sums the episodes over the seasons. Seasons with 10, 4 and 0 watched and 0, 2 and 8
    // unwatched give 14 watched, 10 unwatched and 24 in total.
    for (int i = 0; i < items.Size(); ++i)
    {
      const CFileItemPtr item = items.Get(i);
      watched += item->GetProperty("watchedepisodes").asInteger();
      unwatched += item->GetProperty("unwatchedepisodes").asInteger();
    }
    const int total = watched + unwatched;
    all->SetProperty("totalepisodes", total);
    all->SetProperty("numepisodes", total);
    all->SetProperty("watchedepisodes", watched);
    all->SetProperty("unwatchedepisodes", unwatched);

    // The first season's tag is copied to bring in the data of the show, then the fields that
    // belong to one season are replaced. The copy must come first, because GetSeasonId below needs
    // the show id from it.
    CVideoInfoTag* tag = all->GetVideoInfoTag();
    *tag = *items.Get(0)->GetVideoInfoTag();
    tag->SetSeason(-1);
    tag->m_strTitle = all->GetLabel();
    tag->SetEpisode(total);
    // Counts as played only when no episode is left unwatched.
    tag->m_playCount = unwatched == 0 ? 1 : 0;
    {
      COpenedDatabase db;
      if (db.IsOpen())
        tag->m_iDbId = db->GetSeasonId(tag->GetShowId(), -1);
    }
    tag->m_type = "season";
  }
  else
  {
    all = std::make_shared<CFileItem>(allUrl.ToString(), true);
    all->SetLabel(Localized(15102));
  }
  // The setting decides at which end of the list the entry is kept.
  all->m_specialSort = CAdvancedSettings::GetInstance().videoLibraryAllItemsOnBottom
                           ? SortSpecialOnBottom
                           : SortSpecialOnTop;
  all->m_bCanQueue = false;
  items.Add(all);
}

// Ignores case. An unknown name gives the first row, as an empty one does, so callers get a valid
// reference in any case; it points into a static table and stays valid.
const GroupName& GroupByName(const std::string& name)
{
  for (const GroupName& group : Groups)
  {
    if (TextUtils::EqualsNoCase(name, group.name))
      return group;
  }
  return Groups[0];
}

// The same lookup by field number, with the first row as the answer when no group uses the field.
const GroupName& GroupByField(int field)
{
  for (const GroupName& group : Groups)
  {
    if (group.field == field)
      return group;
  }
  return Groups[0];
}

} // namespace XFILE::VIDEODATABASEDIRECTORY
