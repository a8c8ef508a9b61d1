#include "video/database/VideoDatabaseDirectory.h"

#include "core/LocalizedStringServices.h"
#include "filesystem/DirectoryFactory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/LegacyPathTranslation.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/Settings.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <cctype>
#include <memory>
#include <utility>
#include <vector>

namespace XFILE
{
using namespace VIDEODATABASEDIRECTORY;

namespace
{

using T = VideoNodeType;
using NodePtr = std::unique_ptr<CDirectoryNode>;

// What a folder shows according to the type of its children. A label of 0 leaves GetLabel without
// a fallback name, and an empty icon leaves the folder without one.
struct ChildDecoration
{
  VideoNodeType type;
  uint32_t label;
  const char* icon;
};

// Title rows have their icon decided by the path (TitleIcon).
constexpr ChildDecoration Decorations[] = {
    {T::MoviesOverview, 342, "DefaultMovies.png"},
    {T::TvShowsOverview, 20343, "DefaultTVShows.png"},
    {T::Genre, 135, "DefaultGenre.png"},
    {T::Actor, 344, "DefaultActor.png"},
    {T::TitleMovies, 369, ""},
    {T::Year, 562, "DefaultYear.png"},
    {T::Director, 20348, "DefaultDirector.png"},
    {T::TitleTvShows, 369, ""},
    {T::Seasons, 33054, ""},
    {T::Episodes, 20360, ""},
    {T::RecentlyAddedMovies, 20386, "DefaultRecentlyAddedMovies.png"},
    {T::RecentlyAddedEpisodes, 20387, "DefaultRecentlyAddedEpisodes.png"},
    {T::Studio, 20388, "DefaultStudios.png"},
    {T::MusicVideosOverview, 20389, "DefaultMusicVideos.png"},
    {T::RecentlyAddedMusicVideos, 20390, "DefaultRecentlyAddedMusicVideos.png"},
    {T::TitleMusicVideos, 369, ""},
    {T::MusicVideoAlbum, 0, "DefaultMusicAlbums.png"},
    {T::Set, 20434, "DefaultSets.png"},
    {T::Country, 20451, "DefaultCountry.png"},
    {T::Tag, 20459, "DefaultTags.png"},
};

// Null for a type without a row, T::None among them, so callers must test the result before using
// it.
const ChildDecoration* FindDecoration(VideoNodeType type)
{
  for (const ChildDecoration& row : Decorations)
  {
    if (row.type == type)
      return &row;
  }
  return nullptr;
}

// Overview nodes are named by words ("genres", "0" for all episodes); every
// other node below the root names an id, which must be a decimal number.
bool NamesAnId(VideoNodeType type)
{
  switch (type)
  {
    case T::Root:
    case T::Overview:
    case T::MoviesOverview:
    case T::TvShowsOverview:
    case T::MusicVideosOverview:
      return false;
    // A new node type lands here, so one that is named by a word must join the cases above, or
    // Parse turns down every path through it.
    default:
      return true;
  }
}

bool IsDecimal(const std::string& name)
{
  // The sign is skipped only when something follows it: "-1" is checked from its second character,
  // while "-" alone is checked from the first and fails on the sign.
  size_t at = name.size() > 1 && name[0] == '-' ? 1 : 0;
  if (at == name.size())
    return false;
  for (; at < name.size(); ++at)
  {
    // The cast matters: isdigit is undefined for a negative char, which a byte above 127 can be.
    if (!std::isdigit(static_cast<unsigned char>(name[at])))
      return false;
  }
  return true;
}

std::string Translate(const std::string& path)
{
  return CLegacyPathTranslation::TranslateVideoDbPath(path);
}

// The node chain of a translated path; null for another protocol or an id
// segment that is not a number (an id from outside never reaches a query
// as text).
NodePtr Parse(const std::string& translated)
{
  if (CURL(translated).GetProtocol() != "videodb")
    return nullptr;
  NodePtr node(CDirectoryNode::ParsePath(translated));
  // Walks from the last segment up to the root, so a single bad id anywhere in the path turns down
  // the whole path.
  for (const CDirectoryNode* n = node.get(); n != nullptr; n = n->GetParent())
  {
    if (NamesAnId(n->GetType()) && !IsDecimal(n->GetName()))
      return nullptr;
  }
  return node;
}

// Only the top title list of a kind has an icon; a title list below a genre or a year gets none.
// The path must already be translated, since it is compared with the root in the tree's own
// spelling.
std::string TitleIcon(const std::string& path, const char* root, const char* flat,
                      const char* titles)
{
  if (!PathUtils::PathEquals(path, root))
    return std::string();
  return CSettings::Get().GetBool(CSettings::SETTING_ZEVOZORA_FLATTEN) ? flat : titles;
}

} // namespace

void CVideoDatabaseDirectory::Register()
{
  CDirectoryFactory::Register(DirectoryImplementation::VideoDatabase,
                              []() -> IDirectory* { return new CVideoDatabaseDirectory(); });
}

bool CVideoDatabaseDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  // The list carries the translated path even when the node turns out not to exist and false is
  // returned.
  const std::string path = Translate(url.Get());
  items.SetPath(path);
  items.m_dwSize = -1;
  const NodePtr node = Parse(path);
  if (!node)
    return false;

  // A failed listing does not end the call: icons and label are still set, and the result is
  // handed back at the end.
  const bool listed = node->GetChildren(items);
  // Title listings hold thousands of files and no folder: one pass under
  // the list's lock finds the few that want an icon.
  const std::vector<int> bare = items.FindIndices([](const CFileItem& item) {
    return item.m_bIsFolder && item.GetIconImage().empty() && !item.HasArt("thumb");
  });
  const auto services = GetServices<VideoDatabaseServices>();
  for (const int i : bare)
  {
    const CFileItemPtr item = items.Get(i);
    // The icon follows from the folder's own path, that is from what lies inside it, not from the
    // list it stands in. One whose texture is missing is not set at all.
    const std::string icon = GetIcon(item->GetPath());
    if (!icon.empty() && services->hasTexture(icon))
      item->SetIconImage(icon);
  }
  items.SetLabel(node->GetLocalizedName());
  return listed;
}

bool CVideoDatabaseDirectory::Exists(const CURL& url)
{
  const NodePtr node = Parse(Translate(url.Get()));
  // A path that parses but whose node has no kind of children is no folder, so it does not exist
  // as a directory.
  return node && node->GetChildType() != T::None;
}

VideoNodeType CVideoDatabaseDirectory::GetDirectoryChildType(const std::string& path)
{
  const NodePtr node = Parse(Translate(path));
  return node ? node->GetChildType() : T::None;
}

VideoNodeType CVideoDatabaseDirectory::GetDirectoryType(const std::string& path)
{
  const NodePtr node = Parse(Translate(path));
  return node ? node->GetType() : T::None;
}

bool CVideoDatabaseDirectory::GetQueryParams(const std::string& path, CDbNodeQuery& query)
{
  // The ids of an old numeric path are read from its translation too: the
  // numbers of the old scheme name no node of the tree.
  const NodePtr node = Parse(Translate(path));
  // The caller's query is left as it was when the path names no node.
  if (!node)
    return false;
  node->CollectQueryParams(query);
  return true;
}

bool CVideoDatabaseDirectory::GetLabel(const std::string& path, std::string& label)
{
  // Cleared first, so that a failure leaves an empty label and not the caller's old text.
  label.clear();
  const std::string translated = Translate(path);
  const NodePtr node = translated.empty() ? nullptr : Parse(translated);
  if (!node)
    return false;

  CDbNodeQuery query;
  node->CollectQueryParams(query);
  CVideoDatabase db;
  if (!db.Open())
    return false;
  if (query.genreId != -1)
    label += db.GetGenreById(query.genreId);
  if (query.countryId != -1)
    label += db.GetCountryById(query.countryId);
  if (query.setId != -1)
    label += db.GetSetById(query.setId);
  if (query.tagId != -1)
    label += db.GetTagById(query.tagId);
  // The year is set off only from a name before it: genre "Drama" with 1999 gives "Drama / 1999",
  // the year alone gives "1999".
  if (query.year != -1)
  {
    if (!label.empty())
      label += " / ";
    label += std::to_string(query.year);
  }
  db.Close();

  // Also reached when the ids were there but the library returned empty names for them.
  if (label.empty())
  {
    const ChildDecoration* row = FindDecoration(node->GetChildType());
    if (row == nullptr || row->label == 0)
      return false;
    label = GetServices<LocalizedStringServices>()->getLocalizedString(row->label);
  }
  return true;
}

std::string CVideoDatabaseDirectory::GetIcon(const std::string& path)
{
  const std::string translated = Translate(path);
  const NodePtr node = Parse(translated);
  const VideoNodeType type = node ? node->GetChildType() : T::None;
  switch (type)
  {
    case T::TitleMovies:
      return TitleIcon(translated, "videodb://movies/titles/", "DefaultMovies.png",
                       "DefaultMovieTitle.png");
    case T::TitleTvShows:
      return TitleIcon(translated, "videodb://tvshows/titles/", "DefaultTVShows.png",
                       "DefaultTVShowTitle.png");
    case T::TitleMusicVideos:
      return TitleIcon(translated, "videodb://musicvideos/titles/", "DefaultMusicVideos.png",
                       "DefaultMusicVideoTitle.png");
    default:
    {
      const ChildDecoration* row = FindDecoration(type);
      return row ? row->icon : std::string();
    }
  }
}

bool CVideoDatabaseDirectory::IsAllItem(const std::string& path)
{
  // The length test comes first because size() is unsigned: for a shorter path, size() - 4 would
  // wrap round to a huge position.
  return path.size() >= 4 && path.compare(path.size() - 4, 4, "/-1/") == 0;
}

bool CVideoDatabaseDirectory::CanCache(const std::string& /*path*/)
{
  return false;
}

} // namespace XFILE
